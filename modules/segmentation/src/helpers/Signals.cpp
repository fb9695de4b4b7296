/*
 * Provides numeric helpers for sampled curves and integer keys: rescaling with resampling,
 * comparison under rotation, and a binary radix sort. They share no state, but
 * normalizeAndResample and radixSort change the vector they are given.
 */
#include "helpers/Signals.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

namespace qel::segmentation {
namespace {

double energyOf(const std::vector<float>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0,
                           [](double sum, double value) { return sum + value * value; });
}

} // namespace

std::vector<float> normalizeAndResample(std::vector<float>& values, int count, float low,
                                        float high)
{
    assert(!values.empty());
    const float range = std::trunc(high - low);
    for (float& value : values)
        value = range == 0 ? 0 : (value - low) / range;

    std::vector<float> samples(count);
    for (int i = 0; i < count; ++i) {
        // With 4 values and 8 samples, sample 3 falls at 1.5, halfway between values 1 and 2.
        // Places beyond the last value repeat it.
        const double place = static_cast<double>(i * values.size()) / count;
        const auto before = static_cast<size_t>(place);
        const float from = values[before];
        const float to = values[std::min(before + 1, values.size() - 1)];
        samples[i] = from + (to - from) * static_cast<float>(place - static_cast<double>(before));
    }
    return samples;
}

double minCircularCorrelation(const std::vector<float>& a, const std::vector<float>& b,
                              int maxShift)
{
    constexpr double UNDEFINED = 9999;

    assert(a.size() == b.size());
    const int length = static_cast<int>(a.size());
    // Rotation leaves the energy unchanged, so one norm serves every shift. If it is 0 the loop
    // does not run, which avoids dividing by it.
    const double norm = std::sqrt(energyOf(a) * energyOf(b));
    double lowest = UNDEFINED;
    for (int shift = -maxShift; shift <= maxShift && norm > 0; ++shift) {
        double product = 0;
        for (int i = 0; i < length; ++i)
            product += static_cast<double>(a[wrapIndex(i + shift, length)]) * b[i];
        lowest = std::min(lowest, product / norm);
    }
    return lowest;
}

void radixSort(std::vector<int32_t>& values)
{
    constexpr int VALUE_BITS = 31;
    // Each stable pass preserves the order set by the lower bits: 3, 1, 2 becomes 2, 3, 1 and then
    // 1, 2, 3.
    for (int bit = 0; bit < VALUE_BITS; ++bit)
        std::stable_partition(values.begin(), values.end(),
                              [bit](int32_t value) { return (value & (1 << bit)) == 0; });
}

} // namespace qel::segmentation
