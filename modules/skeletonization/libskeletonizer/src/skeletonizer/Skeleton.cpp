/*
 * Marks a skeleton as fresh, which BasicSkeletonizer::prepare takes as the sign to drop earlier
 * joints and filter history, and gives the per-joint lists JOINT_COUNT entries.
 */
#include "skeletonizer/Skeleton.h"

namespace qel::skeletonization::skeletonizer {

void Skeleton::reset()
{
    fresh = true;
    quality = 1;
    height = 0;
    confidences.assign(JOINT_COUNT, 0);
    positions.assign(JOINT_COUNT, {});
    rawPositions.assign(JOINT_COUNT, {});
    boneLengths.assign(JOINT_COUNT, 0);
    projectivePositions.assign(JOINT_COUNT, {});
    normalizedPositions.assign(JOINT_COUNT, {});
    orientations.resize(JOINT_COUNT, cv::Matx33f::eye());
    displacements.assign(JOINT_COUNT, {});
    // Starts at the cap, as if confidence had long been low.
    lowConfidenceFrames.assign(JOINT_COUNT, MAX_COUNTED_FRAMES);
    jointFlags.assign(JOINT_COUNT, 0);
}

} // namespace qel::skeletonization::skeletonizer
