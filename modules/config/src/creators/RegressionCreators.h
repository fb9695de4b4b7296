#pragma once

#include "config/AbstractCreator.h"

namespace qel::config {

/// Only the JSON format gives the skeletonizer its pose step.
template <typename Node>
class RegressionCreator : public SkeletonizerCreator<Node> {
public:
    std::unique_ptr<AbstractSkeletonizer> create(SkeletonPipeline& pipeline,
                                                 const Node& node) override;
};

/// Its node is that of a regression skeletonizer, and must be valid as one, with the trees' view
/// angles added.
template <typename Node>
class AngleSkeletonizerCreator : public SkeletonizerCreator<Node> {
public:
    std::unique_ptr<AbstractSkeletonizer> create(SkeletonPipeline& pipeline,
                                                 const Node& node) override;
};

using XMLRegression = RegressionCreator<XmlNode>;
using XMLAngleSkeletonizer = AngleSkeletonizerCreator<XmlNode>;
using PtreeRegression = RegressionCreator<JsonNode>;
using PtreeAngleSkeletonizer = AngleSkeletonizerCreator<JsonNode>;

} // namespace qel::config
