#pragma once

#include "config/AbstractCreator.h"

namespace qel::utils::kinematics {
class FABRIKSkeleton;
}

namespace qel::config {

/// Builds the kinematic filter from a skeleton file, a limits file and a binds file.
template <typename Node>
class KinematicFilterCreator : public FilterCreator<Node> {
public:
    std::unique_ptr<AbstractSkeletonFilter> create(SkeletonPipeline& pipeline,
                                                   const Node& node) override;
};

/// Builds FABRIK filters, all of them from the first model file that it succeeds in loading.
template <typename Node>
class FABRIKFilterCreator : public FilterCreator<Node> {
public:
    std::unique_ptr<AbstractSkeletonFilter> create(SkeletonPipeline& pipeline,
                                                   const Node& node) override;

private:
    std::shared_ptr<const utils::kinematics::FABRIKSkeleton> _model;
};

using XMLKinematicSkeletonFilter = KinematicFilterCreator<XmlNode>;
using PtreeKinematicSkeletonFilter = KinematicFilterCreator<JsonNode>;
using XMLFABRIKFilter = FABRIKFilterCreator<XmlNode>;
using PtreeFABRIKFilter = FABRIKFilterCreator<JsonNode>;

} // namespace qel::config
