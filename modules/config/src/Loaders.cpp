/*
 * Turns a JSON or XML configuration file into the parts of a SkeletonPipeline. Both loaders build
 * the camera objects first, then the filter, the orientation finder and the skeletonizer, because
 * a creator may borrow what the pipeline already holds. An exception on the way leaves the parts
 * built so far in the pipeline.
 */
#include "Loaders.h"

#include "io/Checks.h"

#include <cmath>
#include <stdexcept>

namespace qel::config {
namespace {

using utils::io::getPositive;

/// The caller's focal length, in pixels; 0 (or anything not above 1e-5) asks for the file's own.
bool hasFocalLength(const SkeletonPipeline& pipeline)
{
    // NaN would fail the comparison below and silently select the file's value, while infinity
    // would pass as a usable length.
    if (!std::isfinite(pipeline.focal))
        throw std::invalid_argument("The camera's focal length is not finite");
    return pipeline.focal > 1e-5;
}

void makeCamera(SkeletonPipeline& pipeline, double fx, double fy)
{
    // The normalizer works with fx alone; only the converter gets both lengths.
    pipeline.normalizer =
        std::make_unique<utils::normalization::DepthMapNormalizer>(static_cast<float>(fx));
    pipeline.coordConverter = std::make_unique<utils::ni::CoordConverter>(fx, fy);
}

/// Builds what the first member of the optional object `name` selects; null if nothing does.
template <typename Product>
std::unique_ptr<Product>
createSelected(const AbstractFactory<AbstractCreator<Product, JsonNode>>& factory,
               SkeletonPipeline& pipeline, const JsonNode& section, const std::string& name)
{
    const std::optional<JsonNode> node = section.findChild(name);
    if (!node || node->children().empty())
        return nullptr;
    // The name of the first member selects the creator, but the creator is given the whole object,
    // not that member.
    const auto& creator = factory.get(node->children().front().name());
    return creator ? creator->create(pipeline, *node) : nullptr;
}

template <typename Product>
std::unique_ptr<Product>
createTyped(const AbstractFactory<AbstractCreator<Product, XmlNode>>& factory,
            SkeletonPipeline& pipeline, const XmlNode& element)
{
    return factory.get(element.get<std::string>("type"))->create(pipeline, element);
}

} // namespace

bool PtreeConfigLoader::load(SkeletonPipeline& pipeline)
{
    const JsonNode root = JsonNode::load(pipeline.path);
    // The file's value is read only if the caller gave none, so otherwise it may be missing.
    const float focal =
        hasFocalLength(pipeline) ? pipeline.focal : getPositive<float>(root, "Segmentation.ZPS");
    makeCamera(pipeline, focal, focal);

    const auto type = root.get<std::string>("Skeletonization.Type");
    const JsonNode section = root.child(type);
    // The filter and the finder have to be in the pipeline before the skeletonizer is created,
    // which may borrow them.
    pipeline.filter = createSelected(_filters, pipeline, section, "Filter");
    pipeline.orientationFinder =
        createSelected(_orientationFinders, pipeline, section, "Orientation");
    pipeline.skeletonizer = _skeletonizers.get(type)->create(pipeline, section);
    return true;
}

bool XMLConfigLoader::load(SkeletonPipeline& pipeline)
{
    const std::optional<XmlNode> document = XmlNode::tryLoad(pipeline.path);
    if (!document)
        return false;
    const XmlNode root = document->child("config");

    if (hasFocalLength(pipeline)) {
        // The caller's single focal length serves both axes, and the sensor element is not read.
        makeCamera(pipeline, pipeline.focal, pipeline.focal);
    } else {
        const XmlNode sensor = root.child("sensor_parameters");
        const auto fx = getPositive<double>(sensor, "fx");
        makeCamera(pipeline, fx, getPositive<double>(sensor, "fy"));
    }

    const XmlNode skeletonizer = root.child("skeletonizer");
    // Post-processing is optional as a whole. Once present it is expected to name a filter, while
    // the finder may still be left out.
    if (const std::optional<XmlNode> steps = skeletonizer.findChild("postProcessing")) {
        pipeline.filter = createTyped(_filters, pipeline, steps->child("filter"));
        if (const std::optional<XmlNode> finder = steps->findChild("orientationFinder"))
            pipeline.orientationFinder = createTyped(_orientationFinders, pipeline, *finder);
    }
    pipeline.skeletonizer = createTyped(_skeletonizers, pipeline, skeletonizer);
    return true;
}

} // namespace qel::config
