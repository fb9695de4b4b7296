/*
 * Declares a creator of the pose optimization skeletonizer for each format, as two classes rather
 * than one template, since the formats reach the skeletonizer through different constructors.
 */
#pragma once

#include "config/AbstractCreator.h"

namespace qel::config {

class XMLPoseOptimization : public SkeletonizerCreator<XmlNode> {
public:
    std::unique_ptr<AbstractSkeletonizer> create(SkeletonPipeline& pipeline,
                                                 const XmlNode& node) override;
};

class PtreePoseOptimization : public SkeletonizerCreator<JsonNode> {
public:
    std::unique_ptr<AbstractSkeletonizer> create(SkeletonPipeline& pipeline,
                                                 const JsonNode& node) override;
};

} // namespace qel::config
