#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace qel::skeletonization::skeletonizer {

/// A stretch of the line along a limb, in real-world millimetres. It may have no length.
class LimbSegment {
public:
    struct Distances {
        float toSegment;
        float toLine;
    };

    /// From `upper` to `lower`, prolonged by these fractions of that length at its two ends.
    LimbSegment(const cv::Point3f& upper, const cv::Point3f& lower, float before, float beyond)
        : _start(upper + before * (upper - lower)),
          _end(lower + beyond * (lower - upper)),
          _length(static_cast<float>(cv::norm(_end - _start)))
    {}

    /// Solves the triangle of the two ends and `point` by the law of cosines.
    Distances distancesOf(const cv::Point3f& point) const
    {
        constexpr float AGAINST_ZERO = 0.00001f;

        const auto toStart = static_cast<float>(cv::norm(point - _start));
        const auto toEnd = static_cast<float>(cv::norm(point - _end));
        const float start2 = toStart * toStart, end2 = toEnd * toEnd, length2 = _length * _length;

        const float cosine = (start2 + length2 - end2) / (2 * toStart * _length + AGAINST_ZERO);
        const float toLine = std::sqrt(start2 * std::max(0.f, 1 - cosine * cosine));
        const bool isPastAnEnd = end2 > start2 + length2 || start2 > end2 + length2;
        return {isPastAnEnd ? std::min(toStart, toEnd) : toLine, toLine};
    }

private:
    cv::Point3f _start, _end;
    float _length;
};

} // namespace qel::skeletonization::skeletonizer
