/*
 * Builds each kind of node from its needed trees and its configuration. The builds fetch their
 * nodes through input, which throws for an invalid or mistyped one, and pass them to the new
 * node's constructor; Exporter::Create calls build and turns a throw into a status. All but the
 * hands exporter also remember the configuration directory, so that a later call may pass null.
 */
#include "Exporters/NodeExporters.h"

#include "Common/NodeData.h"
#include "Exporters/TimeOfFlight.h"
#include "GestureRecognizer/ModuleGestureRecognizer.h"
#include "HandsGenerator/ModuleSkelHandsGenerator.h"
#include "SceneAnalyzer/SceneAnalyzer.h"
#include "UserGenerator/UserGenerator.h"

#include "config/Config.h"
#include "gesture_recognition/Error.h"

namespace qel::module {

using utils::io::JsonNode;

std::shared_ptr<GeneratorNode> ModuleSceneAnalyzerExporter::build(const Trees& neededTrees,
                                                                  const char* configurationDir)
{
    const xn::DepthGenerator depth = input(neededTrees, DEPTH);
    _directory.update(configurationDir);

    JsonNode configuration = _directory.readConfiguration();
    // Overrides the setting for this node alone; the file is read afresh for each node.
    if (isTimeOfFlightDevice(neededTrees[DEPTH].GetCreationInfo()))
        configuration = configuration.with("Segmentation.TOFHacks", "true");
    return std::make_shared<SceneAnalyzer>(depth, configuration);
}

std::shared_ptr<GeneratorNode> ModuleUserGeneratorExporter::build(const Trees& neededTrees,
                                                                  const char* configurationDir)
{
    _directory.update(configurationDir);
    const xn::SceneAnalyzer scene = input(neededTrees, SCENE);
    const xn::DepthGenerator depth = input(neededTrees, DEPTH);
    const JsonNode configuration = _directory.readConfiguration();

    auto config = std::make_shared<config::Config>();
    // Expressed at the reference width, whatever resolution the depth node runs at, and set before
    // load reads the file. An unusable field of view throws here, before the node is made.
    config->getPipeline().focal = focalLength(fieldOfView(depth), utils::ni::REFERENCE_WIDTH);
    config->load(_directory.configurationFile(), _directory.path());

    return std::make_shared<UserGenerator>(depth, scene, std::move(config), configuration);
}

std::shared_ptr<GeneratorNode> ModuleGestureRecognizerExporter::build(const Trees& neededTrees,
                                                                      const char* configurationDir)
{
    const xn::UserGenerator user = input(neededTrees, USER);
    const xn::DepthGenerator depth = input(neededTrees, DEPTH);

    // Unlike ConfigurationDirectory, this keeps the first directory: one given later is ignored,
    // and null is an error only while none is remembered.
    if (_directory.empty()) {
        if (!configurationDir) {
            throw gesture_recognition::Error{
                "ModuleGestureRecognizerExporter::Create: strConfigurationDir==NULL and it is "
                "first call of Create."};
        }
        _directory = withFinalSlash(configurationDir);
    }
    return std::make_shared<ModuleGestureRecognizer>(depth, user, _directory, "");
}

std::shared_ptr<GeneratorNode> ModuleHandsGeneratorExporter::build(const Trees& neededTrees,
                                                                   const char*)
{
    // Only the user node is fetched, though Create still insists on a depth tree as well.
    return std::make_shared<ModuleSkelHandsGenerator>(input(neededTrees, USER));
}

} // namespace qel::module
