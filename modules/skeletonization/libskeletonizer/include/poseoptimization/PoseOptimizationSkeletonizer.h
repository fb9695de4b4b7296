#pragma once

#include "poseoptimization/PoseOptimizationFramework.h"
#include "voting/VotingSkeletonizer.h"

namespace qel::skeletonization::skeletonizer {

using poseoptimization::PoseFrameworkMaps;

struct PoseOptimizationSkeletonizerParameters : RegressionParameters {
    PoseFrameworkMaps users; ///< A user's slot is their id.
};

/// Fits a model of fixed proportions to the votes of each user, and reports the model's joints.
class PoseOptimizationSkeletonizer : public VotingSkeletonizer {
public:
    /// One without parts or slots, which finds no joints.
    PoseOptimizationSkeletonizer() = default;
    /// Throws a plain character string if the statistics or the provider are missing.
    explicit PoseOptimizationSkeletonizer(const PoseOptimizationSkeletonizerParameters& parameters);
    /// From a section of the configuration in `configDir`, for the user ids below `userCount`.
    PoseOptimizationSkeletonizer(const SkeletonizerParts& parts, const std::string& configDir,
                                 const utils::io::JsonNode& section, int userCount);

    /// The slots 0 to `slotCount` - 1, from the keys of `section` that `FrameworkSettings` reads.
    static PoseFrameworkMaps buildFrameworks(const std::string& directory,
                                             const utils::io::JsonNode& section, int slotCount);

    /// Forgets the user whose record is current, and no other.
    void reset() override;
    void prepare(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) override;

protected:
    void findJoints() override;

    /// Takes a fitted joint into the record; one whose z is not above 0 counts as lost.
    void setJoint(const cv::Point3f& position, StatisticsJoint fitted);

private:
    void fillFrameData(poseoptimization::FrameData& frame) const;
    void readJoints(const poseoptimization::Skeleton& model, bool isFitted);

    PoseFrameworkMaps _users;
};

} // namespace qel::skeletonization::skeletonizer
