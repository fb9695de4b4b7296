/*
 * Declares one exporter for each type of node the library offers, each naming its output type and
 * the inputs it stands on. The gesture and hands exporters take their user and depth inputs, and
 * the guard against nested enumeration, from UserBasedExporter; the other two list their own
 * inputs.
 */
#pragma once

#include "Exporters/ConfigurationDirectory.h"
#include "Exporters/Exporter.h"

#include <string>

namespace qel::module {

class ModuleSceneAnalyzerExporter final : public Exporter {
public:
    ModuleSceneAnalyzerExporter() : Exporter(XN_NODE_TYPE_SCENE, {XN_NODE_TYPE_DEPTH}) {}

private:
    // Index into the needed trees, so it must follow the order of the types given to the
    // constructor.
    enum Input { DEPTH };

    std::shared_ptr<GeneratorNode> build(const Trees& neededTrees,
                                         const char* configurationDir) override;

    ConfigurationDirectory _directory;
};

class ModuleUserGeneratorExporter final : public Exporter {
public:
    ModuleUserGeneratorExporter()
        : Exporter(XN_NODE_TYPE_USER, {XN_NODE_TYPE_SCENE, XN_NODE_TYPE_DEPTH})
    {}

private:
    // SCENE is 0 and DEPTH is 1, as in the constructor's list; if only one of the two were
    // swapped, input would refuse both trees.
    enum Input { SCENE, DEPTH };

    std::shared_ptr<GeneratorNode> build(const Trees& neededTrees,
                                         const char* configurationDir) override;

    ConfigurationDirectory _directory;
};

class ModuleGestureRecognizerExporter final : public UserBasedExporter {
public:
    ModuleGestureRecognizerExporter() : UserBasedExporter(XN_NODE_TYPE_GESTURE) {}

private:
    std::shared_ptr<GeneratorNode> build(const Trees& neededTrees,
                                         const char* configurationDir) override;

    std::string _directory; ///< The first that was given.
};

class ModuleHandsGeneratorExporter final : public UserBasedExporter {
public:
    ModuleHandsGeneratorExporter() : UserBasedExporter(XN_NODE_TYPE_HANDS) {}

private:
    std::shared_ptr<GeneratorNode> build(const Trees& neededTrees,
                                         const char* configurationDir) override;
};

} // namespace qel::module
