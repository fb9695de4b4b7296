/*
 * Compares boxes and centres as seen from above and uses the results to tie a component to
 * somebody already known. One search picks the single best owner by overlap, the other test only
 * tells whether a component could be a person's limb; both reject a component whose mean is too
 * far above or below the person's centre.
 */
#include "tracking/Footprint.h"

#include <algorithm>
#include <cmath>

namespace qel::segmentation {
namespace {

/// How far above, below, before or behind a person's centre a part of them can be.
constexpr float LIMB_REACH = 1000;

double sharedLength(float minA, float maxA, float minB, float maxB)
{
    // Negative for a gap: 0 to 100 and 60 to 200 share 40, while 0 to 100 and 130 to 200 give -30.
    return static_cast<double>(cvRound(std::min(maxA, maxB))) - cvRound(std::max(minA, minB));
}

} // namespace

float boxOverlapXZ(const BoundingBox& a, const BoundingBox& b)
{
    const double width = sharedLength(a.min.x, a.max.x, b.min.x, b.max.x);
    const double depth = sharedLength(a.min.z, a.max.z, b.min.z, b.max.z);
    // Each side is tested by itself, since two gaps would multiply into a positive area.
    return width < 0 || depth < 0 ? -1 : static_cast<float>(width * depth);
}

float boxAreaXZ(const BoundingBox& box)
{
    return box.extent().x * box.extent().z;
}

float distanceXZ(const cv::Point3f& a, const cv::Point3f& b)
{
    const cv::Point3f offset = a - b;
    return std::sqrt(offset.x * offset.x + offset.z * offset.z);
}

bool containsXZ(const BoundingBox& box, const cv::Point3f& point)
{
    return point.x >= box.min.x && point.x <= box.max.x && point.z >= box.min.z &&
           point.z <= box.max.z;
}

float recentOverlapXZ(const HumanInfo& human, const BoundingBox& box)
{
    return std::max(boxOverlapXZ(human.box, box), boxOverlapXZ(human.previousBox, box));
}

HumanInfo* findOwnerByFootprint(const std::vector<HumanInfo*>& humans,
                                const ComponentInfo& component)
{
    constexpr float MIN_OVERLAP = 300;
    constexpr float MAX_SIDEWAYS = 200;

    HumanInfo* owner = nullptr;
    // The overlap must exceed this, so 10 by 30 is not enough; among equals the first person wins.
    float largest = MIN_OVERLAP;
    for (HumanInfo* human : humans) {
        const cv::Point3f offset = human->center - component.mean;
        if (std::abs(offset.y) >= LIMB_REACH || std::abs(offset.x) >= MAX_SIDEWAYS)
            continue;
        if (const float overlap = recentOverlapXZ(*human, component.box); overlap > largest) {
            largest = overlap;
            owner = human;
        }
    }
    return owner;
}

bool isWithinReach(const HumanInfo& human, const ComponentInfo& component)
{
    constexpr float HALF_BODY_WIDTH = 400;

    // For a person at x 0, a component from 350 to 900 leaves 350 to 400 and passes, while one
    // from 400 on leaves nothing.
    const float left = std::max(component.box.min.x, human.center.x - HALF_BODY_WIDTH);
    const float right = std::min(component.box.max.x, human.center.x + HALF_BODY_WIDTH);
    const cv::Point3f offset = human.center - component.mean;
    return left < right && std::abs(offset.y) < LIMB_REACH && std::abs(offset.z) < LIMB_REACH;
}

} // namespace qel::segmentation
