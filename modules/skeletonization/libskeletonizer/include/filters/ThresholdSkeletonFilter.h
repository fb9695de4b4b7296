#pragma once

#include "filters/AbstractSkeletonFilter.h"
#include "filters/PerUser.h"

#include <deque>

namespace qel::skeletonization::skeletonizer {

/// Adaptive smoothing: holds back small, slow changes and follows large ones, and follows at once
/// when the upper body moves as a whole. A lost joint stays where it was last seen.
class ThresholdSkeletonFilter : public AbstractSkeletonFilter {
public:
    /// The two displacements are accepted from the configuration, but have no effect. The camera
    /// joint is the neck, which an application's viewpoint is apt to follow.
    ThresholdSkeletonFilter(float /*minDisplacement*/, float /*maxDisplacement*/,
                            bool smoothCameraJointVelocity)
        : _smoothCameraJointVelocity(smoothCameraJointVelocity)
    {}

    void filter(Skeleton& skeleton, const Joints& measured) override;
    void reset(int userId) override { forget(_tracks, userId); }

private:
    struct Track {
        cv::Point3f previous; ///< The last output.
        cv::Point3f older;    ///< The one before it.
        cv::Vec3f gain{1, 1, 1};
        std::deque<cv::Point3f> changes; ///< The last three steps of the output, oldest first.

        void record(const cv::Point3f& output);
    };

    /// How far the joints of the upper body agree on the direction of their latest step.
    struct Vote {
        int mostCompanions = 0; ///< The most joints that move along with any one joint.
        double neckScore = 0;   ///< +1 per joint that moves with the neck, -1 per one against it.

        bool carries(int joint) const;
    };

    static Vote voteOnBodyMotion(const std::vector<Track>& tracks, const Joints& measured);
    static void updateGain(int joint, Track& track, const cv::Point3f& measured, const Vote& vote);
    cv::Point3f smooth(int joint, Track& track, const cv::Point3f& measured) const;

    bool _smoothCameraJointVelocity;
    PerUser<std::vector<Track>> _tracks;
};

} // namespace qel::skeletonization::skeletonizer
