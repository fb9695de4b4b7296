/*
 * Smooths each joint of a user with a constant-velocity track that is kept from call to call. Each
 * measurement corrects the track's prediction, and the corrected position goes into the skeleton.
 */
#include "filters/AlphaBetaSkeletonFilter.h"

#include "kinematics/Points.h"

namespace qel::skeletonization::skeletonizer {

void AlphaBetaSkeletonFilter::filter(Skeleton& skeleton, const Joints& measured)
{
    std::vector<Track>& tracks = _tracks[skeleton.userId];
    tracks.resize(std::max(tracks.size(), measured.size()));
    for (size_t joint = 0; joint < measured.size(); ++joint) {
        tracks[joint] = advanced(tracks[joint], measured[joint]);
        skeleton.positions[joint] = tracks[joint].position;
    }
}

AlphaBetaSkeletonFilter::Track AlphaBetaSkeletonFilter::advanced(const Track& track,
                                                                 const cv::Point3f& measured) const
{
    // Unstable gains swing ever wider; a track that is this far out starts anew before it
    // overflows.
    constexpr double RUNAWAY_MM = 1e6;

    // Lost depth empties the track, so the next measurement with depth starts it again at rest.
    if (!utils::kinematics::hasDepth(measured))
        return {};
    if (std::max({track.position.x, track.position.y, track.position.z}) <= 0)
        return {measured, {}};

    const cv::Point3f predicted = track.position + track.velocity;
    const cv::Point3f residual = measured - predicted;
    // With gains 0.5 and 0.1, position 100, velocity 10 and measurement 120, the residual is 10,
    // which gives position 115 and velocity 11 per call.
    const Track next{predicted + _alpha * residual, track.velocity + _beta * residual};
    return cv::norm(next.position) < RUNAWAY_MM ? next : Track{measured, {}};
}

} // namespace qel::skeletonization::skeletonizer
