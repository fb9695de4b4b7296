/*
 * Estimates a user's height from body part lengths and averages it over recent values.
 */
#include "filters/KinematicHeight.h"

#include <algorithm>
#include <vector>

namespace qel::skeletonization::skeletonizer {

float HeightBodyPartLengthCalculator::estimateHeight() const
{
    std::vector<float> heights;
    for (size_t part = 0; part < BODY_PART_COUNT; ++part) {
        const float height = lengths[part] / RATIOS[part];
        if (height >= MIN_HEIGHT && height <= MAX_HEIGHT)
            heights.push_back(height);
    }
    std::sort(heights.begin(), heights.end());
    // The median resists a few badly measured parts: 1500, 1700 and 1750 give 1700. An even count
    // takes the upper of the middle two.
    return heights.empty() ? DEFAULT_HEIGHT : heights[heights.size() / 2];
}

float UserHeightRepository::add(int userId, float height)
{
    auto& [heights, sum] = _histories[userId];
    if (heights.size() > _maxCount) {
        sum -= heights.front();
        heights.pop_front();
    }
    heights.push_back(height);
    // The running sum spares adding up the history on each call.
    sum += height;
    return static_cast<float>(sum / heights.size());
}

} // namespace qel::skeletonization::skeletonizer
