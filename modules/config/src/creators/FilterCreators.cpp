/*
 * Turns configuration nodes into skeleton filters. The make functions read the parameters of one
 * filter and construct it, with an overload per format where the keys or defaults differ. The
 * combination creator first flattens its node into steps, each a factory key with a parameter
 * node, and then builds them in order through the factory it was given, so that a chain can hold
 * further chains.
 */
#include "creators/FilterCreators.h"

#include "filters/AlphaBetaSkeletonFilter.h"
#include "filters/CombinationSkeletonFilter.h"
#include "filters/ConfidenceFilter.h"
#include "filters/DummySkeletonFilter.h"
#include "filters/MedianSkeletonFilter.h"
#include "filters/ThresholdSkeletonFilter.h"

#include <cmath>

namespace qel::config {
namespace {

using namespace skeletonization::skeletonizer;

/// The filters of a chain: each one's key in the factory, and the node with its parameters.
template <typename Node>
using Steps = std::vector<std::pair<std::string, Node>>;

Steps<XmlNode> readSteps(const XmlNode& node)
{
    Steps<XmlNode> steps;
    for (const XmlNode& element : node.children("filter"))
        steps.emplace_back(element.get<std::string>("type"), element);
    return steps;
}

// Each entry is a wrapper whose first member gives the key by its name and the parameters by its
// value: { "Median": { "HistorySize": 2 } } yields the key Median and the node that holds 2.
// Further members are ignored. The name of the entry itself is not read, so the entries may sit in
// an array or in an object.
Steps<JsonNode> readSteps(const JsonNode& node)
{
    Steps<JsonNode> steps;
    for (const JsonNode& entry : node.child("CombinationFilter").children()) {
        const std::vector<JsonNode> members = entry.children();
        // front() needs a member, so an entry such as {} is refused first.
        if (members.empty())
            entry.reject({}, "names no filter");
        steps.emplace_back(members.front().name(), members.front());
    }
    return steps;
}

std::string windowLimit()
{
    return "must be finite and at most " + std::to_string(MedianSkeletonFilter::MAX_HISTORY_SIZE) +
           " frames";
}

} // namespace

template <typename Node>
FilterPtr makeDummyFilter(const Node&)
{
    return std::make_unique<DummySkeletonFilter>();
}

FilterPtr makeMedianFilter(const XmlNode& node)
{
    // An absent or malformed size becomes 0, which the tests expect to leave the values
    // unfiltered.
    const int historySize = node.find<int>("historySize").value_or(0);
    if (historySize > MedianSkeletonFilter::MAX_HISTORY_SIZE)
        node.reject("historySize", windowLimit());
    return std::make_unique<MedianSkeletonFilter>(historySize);
}

FilterPtr makeMedianFilter(const JsonNode& node)
{
    // Read in double, so that a huge window is refused rather than wrapped to a short one.
    const double historySize = std::trunc(node.get<double>("HistorySize"));
    // The fraction is already cut, so 1000.9 counts as 1000 and passes a limit of 1000, while 1001
    // does not. NaN would pass the comparison, hence the separate test for finite values.
    if (!std::isfinite(historySize) || historySize > MedianSkeletonFilter::MAX_HISTORY_SIZE)
        node.reject("HistorySize", windowLimit());
    return std::make_unique<MedianSkeletonFilter>(utils::ni::truncate(historySize));
}

FilterPtr makeAlphaBetaFilter(const XmlNode& node)
{
    return std::make_unique<AlphaBetaSkeletonFilter>(node.find<float>("alphaValue").value_or(0.5f),
                                                     node.find<float>("betaValue").value_or(0.5f));
}

FilterPtr makeAlphaBetaFilter(const JsonNode& node)
{
    // A statement of its own makes Alpha the first key to be read; the evaluation order of
    // function arguments is unspecified, so within the call either key could be reported as
    // missing first.
    const auto alpha = node.get<float>("Alpha");
    return std::make_unique<AlphaBetaSkeletonFilter>(alpha, node.get<float>("Beta"));
}

FilterPtr makeThresholdFilter(const XmlNode& node)
{
    return std::make_unique<ThresholdSkeletonFilter>(
        node.find<float>("minDisplacement").value_or(1),
        node.find<float>("maxDisplacement").value_or(1),
        node.find<bool>("smoothCameraJointVelocity").value_or(false));
}

FilterPtr makeThresholdFilter(const JsonNode& node)
{
    const auto minDisplacement = node.get<float>("MinDisplacement");
    return std::make_unique<ThresholdSkeletonFilter>(minDisplacement,
                                                     node.get<float>("MaxDisplacement"),
                                                     node.get("SmoothCameraJointVelocity", false));
}

FilterPtr makeConfidenceFilter(const XmlNode& node)
{
    const auto threshold = node.get<float>("confidenceThreshold");
    return std::make_unique<ConfidenceFilter>(threshold, node.get<bool>("correctHandsConfidence"));
}

FilterPtr makeConfidenceFilter(const JsonNode& node)
{
    const auto threshold = node.get<float>("ConfidenceThreshold");
    return std::make_unique<ConfidenceFilter>(threshold, node.get<bool>("CorrectHandsConfidence"));
}

template <typename Node>
FilterPtr CombinationFilterCreator<Node>::create(SkeletonPipeline& pipeline, const Node& node)
{
    CombinationSkeletonFilter::Filters filters;
    for (const auto& [key, parameters] : readSteps(node)) {
        // A creator that returns null adds no step, so the chain holds real filters only. An
        // unknown key fails in the lookup and ends the whole build.
        if (FilterPtr filter = _factory->get(key)->create(pipeline, parameters))
            filters.push_back(std::move(filter));
    }
    return std::make_unique<CombinationSkeletonFilter>(std::move(filters));
}

template FilterPtr makeDummyFilter(const XmlNode&);
template FilterPtr makeDummyFilter(const JsonNode&);
template class CombinationFilterCreator<XmlNode>;
template class CombinationFilterCreator<JsonNode>;

} // namespace qel::config
