#pragma once

#include <cstdint>
#include <vector>

namespace qel::segmentation {

/// `index` modulo `length`, never negative.
inline int wrapIndex(int index, int length)
{
    return (index % length + length) % length;
}

/// Maps `low` to 0 in `values`, in units of the whole part of `high` - `low` (all 0 if that is 0),
/// and returns `count` samples of them, interpolated linearly. `values` must not be empty.
std::vector<float> normalizeAndResample(std::vector<float>& values, int count, float low,
                                        float high);

/// The lowest normalised correlation of `b` with `a` rotated by up to `maxShift` either way;
/// 9999 if either is all 0. The two have the same length.
double minCircularCorrelation(const std::vector<float>& a, const std::vector<float>& b,
                              int maxShift);

/// Sorts by the lower 31 bits, a bit at a time; values that differ only in the sign bit keep their
/// order.
void radixSort(std::vector<int32_t>& values);

} // namespace qel::segmentation
