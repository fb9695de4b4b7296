#pragma once

#include "scene/Noise.h"

#include <opencv2/core/utility.hpp>

namespace qel::sample {

/// Calls `task(i)` for each i below `count`, on all cores.
template <typename Task>
void forEachInParallel(size_t count, const Task& task)
{
    cv::parallel_for_({0, static_cast<int>(count)}, [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i)
            task(i);
    });
}

/// Each task draws from a generator of its own, so that the order of the tasks does not matter.
inline cv::RNG rngOfTask(uint64_t seed, uint32_t task)
{
    return scene::seededRng(seed << 32 | task);
}

} // namespace qel::sample
