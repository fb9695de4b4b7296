#pragma once

#include "filters/AbstractSkeletonFilter.h"
#include "filters/PerUser.h"
#include "kinematics/FABRIKSkeleton.h"

namespace qel::skeletonization::skeletonizer {

/// Fits chains of bones of steady length to the measured joints by inverse kinematics.
///
/// Besides the positions of all joints but fingertips and feet, it writes the record's bone
/// lengths, orientations, height and quality, and takes the confidence from joints that cannot be
/// right.
class FABRIKFilter : public AbstractSkeletonFilter {
public:
    /// Copies `model`; throws `std::invalid_argument` unless that is human. With `palmsAlignment`
    /// each hand continues its forearm, wherever it was measured.
    FABRIKFilter(const utils::kinematics::FABRIKSkeleton& model, bool palmsAlignment);

    void filter(Skeleton& skeleton, const Joints& measured) override;
    /// Moves the user's model, from which the next `filter` then starts. Points beyond the chain's
    /// end come back as the origin; too few, or an unknown chain, come back unchanged.
    std::vector<cv::Point3f> filterPoints(const Skeleton& skeleton, unsigned chain,
                                          const std::vector<cv::Point3f>& points) override;
    void reset(int userId) override;

private:
    utils::kinematics::FABRIKSkeleton& getUserSkeleton(int userId);

    bool _palmsAlignment;
    utils::kinematics::FABRIKSkeleton _model;
    PerUser<utils::kinematics::FABRIKSkeleton> _users;
};

} // namespace qel::skeletonization::skeletonizer
