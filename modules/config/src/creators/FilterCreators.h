#pragma once

#include "config/AbstractCreator.h"
#include "config/AbstractFactory.h"

namespace qel::config {

using FilterPtr = std::unique_ptr<AbstractSkeletonFilter>;

// In XML most parameters have a default, which also stands in for a malformed value; in JSON nearly
// all are required.
template <typename Node>
FilterPtr makeDummyFilter(const Node& node);
FilterPtr makeMedianFilter(const XmlNode& node);
FilterPtr makeMedianFilter(const JsonNode& node);
FilterPtr makeAlphaBetaFilter(const XmlNode& node);
FilterPtr makeAlphaBetaFilter(const JsonNode& node);
FilterPtr makeThresholdFilter(const XmlNode& node);
FilterPtr makeThresholdFilter(const JsonNode& node);
FilterPtr makeConfidenceFilter(const XmlNode& node);
FilterPtr makeConfidenceFilter(const JsonNode& node);

/// The creator of a filter that needs nothing but the parameters in its node.
template <typename Node, FilterPtr (*make)(const Node&)>
class SimpleFilterCreator : public FilterCreator<Node> {
public:
    FilterPtr create(SkeletonPipeline&, const Node& node) override { return make(node); }
};

/// Builds a chain of filters through the factory that owns this creator.
template <typename Node>
class CombinationFilterCreator : public FilterCreator<Node> {
public:
    using Factory = AbstractFactory<FilterCreator<Node>>;

    explicit CombinationFilterCreator(const Factory* factory) : _factory(factory) {}

    FilterPtr create(SkeletonPipeline& pipeline, const Node& node) override;

private:
    const Factory* _factory;
};

using XMLDummySkeletonFilter = SimpleFilterCreator<XmlNode, makeDummyFilter>;
using XMLMedianSkeletonFilter = SimpleFilterCreator<XmlNode, makeMedianFilter>;
using XMLAlphaBetaSkeletonFilter = SimpleFilterCreator<XmlNode, makeAlphaBetaFilter>;
using XMLThresholdSkeletonFilter = SimpleFilterCreator<XmlNode, makeThresholdFilter>;
using XMLConfidenceFilter = SimpleFilterCreator<XmlNode, makeConfidenceFilter>;
using XMLCombinationFilter = CombinationFilterCreator<XmlNode>;

using PtreeDummySkeletonFilter = SimpleFilterCreator<JsonNode, makeDummyFilter>;
using PtreeMedianSkeletonFilter = SimpleFilterCreator<JsonNode, makeMedianFilter>;
using PtreeAlphaBetaSkeletonFilter = SimpleFilterCreator<JsonNode, makeAlphaBetaFilter>;
using PtreeThresholdSkeletonFilter = SimpleFilterCreator<JsonNode, makeThresholdFilter>;
using PtreeConfidenceFilter = SimpleFilterCreator<JsonNode, makeConfidenceFilter>;
using PtreeCombinationFilter = CombinationFilterCreator<JsonNode>;

} // namespace qel::config
