#pragma once

#include "filters/PerUser.h"

#include <array>
#include <cstddef>
#include <deque>

namespace qel::skeletonization::skeletonizer {

/// Tells a body's height from the lengths of its parts. Millimetres throughout.
struct HeightBodyPartLengthCalculator {
    static constexpr size_t BODY_PART_COUNT = 15;
    /// Each part's share of the height. The binds file says which joints span a part.
    static constexpr std::array<float, BODY_PART_COUNT> RATIOS{0.12f, 0.05f, 0.17f, 0.17f, 0.16f,
                                                               0.16f, 0.1f,  0.1f,  0.15f, 0.23f,
                                                               0.23f, 0.23f, 0.23f, 0.14f, 0.08f};
    static constexpr float DEFAULT_HEIGHT = 1750;
    static constexpr float MIN_HEIGHT = 1500;
    static constexpr float MAX_HEIGHT = 2000;

    /// The median of the plausible heights that the parts suggest, or the default if there is none.
    float estimateHeight() const;

    std::array<float, BODY_PART_COUNT> lengths{}; ///< 0 for a part that was not measured.
};

/// A running mean of each user's height.
class UserHeightRepository {
public:
    /// The mean takes in the newest estimate and `maxCount` before it.
    explicit UserHeightRepository(size_t maxCount) : _maxCount(maxCount) {}

    /// Returns the user's new mean.
    float add(int userId, float height);
    /// Forgets one user, or all of them if `userId` is negative.
    void reset(int userId) { forget(_histories, userId); }

private:
    struct History {
        std::deque<float> heights;
        double sum = 0;
    };

    size_t _maxCount;
    PerUser<History> _histories;
};

} // namespace qel::skeletonization::skeletonizer
