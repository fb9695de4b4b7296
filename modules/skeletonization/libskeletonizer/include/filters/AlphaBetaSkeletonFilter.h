#pragma once

#include "filters/AbstractSkeletonFilter.h"
#include "filters/PerUser.h"

namespace qel::skeletonization::skeletonizer {

/// A constant-velocity tracker with fixed gains on every coordinate. A joint that is lost for one
/// frame is reported at the origin, and starts anew from its next measurement.
class AlphaBetaSkeletonFilter : public AbstractSkeletonFilter {
public:
    /// The shares of the prediction's error that go into the position and into the velocity.
    AlphaBetaSkeletonFilter(float alpha, float beta) : _alpha(alpha), _beta(beta) {}

    void filter(Skeleton& skeleton, const Joints& measured) override;
    void reset(int userId) override { forget(_tracks, userId); }

private:
    struct Track {
        cv::Point3f position; ///< No coordinate is positive while there is no estimate.
        cv::Point3f velocity; ///< Millimetres per frame.
    };

    Track advanced(const Track& track, const cv::Point3f& measured) const;

    float _alpha;
    float _beta;
    PerUser<std::vector<Track>> _tracks;
};

} // namespace qel::skeletonization::skeletonizer
