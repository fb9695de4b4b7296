/*
 * Creates orientation finders from nothing but the pipeline's coordinate converter. One template
 * serves two finders in two formats, through the four aliases at the end.
 */
#pragma once

#include "config/AbstractCreator.h"
#include "orientation/OrientationFinders.h"

namespace qel::config {

/// No finder has parameters, so the node is not read.
template <typename Finder, typename Node>
class OrientationFinderCreator : public OrientationCreator<Node> {
public:
    std::unique_ptr<AbstractOrientationFinder> create(SkeletonPipeline& pipeline,
                                                      const Node&) override
    {
        // The finder gets a plain pointer and the pipeline keeps the ownership. The converter must
        // already be in the pipeline, since one that is set later would not reach this finder.
        return std::make_unique<Finder>(pipeline.coordConverter.get());
    }
};

using skeletonization::skeletonizer::GlobalUpOrientationFinder;
using skeletonization::skeletonizer::TPoseOrientationFinder;

using XMLGlobalUpOrientation = OrientationFinderCreator<GlobalUpOrientationFinder, XmlNode>;
using XMLTPoseOrientation = OrientationFinderCreator<TPoseOrientationFinder, XmlNode>;
using PtreeGlobalUpOrientation = OrientationFinderCreator<GlobalUpOrientationFinder, JsonNode>;
using PtreeTPoseOrientation = OrientationFinderCreator<TPoseOrientationFinder, JsonNode>;

} // namespace qel::config
