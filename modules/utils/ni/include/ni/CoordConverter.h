#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <limits>

namespace qel::utils::ni {

/// The frame in which the skeleton pipeline gives projective coordinates, whatever the sensor's.
constexpr int REFERENCE_WIDTH = 640;
constexpr int REFERENCE_HEIGHT = 480;
constexpr double REFERENCE_FOCAL_LENGTH = 575.7; ///< Pixels.

/// Truncates towards zero like a cast, but is defined for every value: NaN and whatever does not
/// fit give the lowest int, which lies outside every image.
inline int truncate(double value)
{
    constexpr int LOWEST = std::numeric_limits<int>::min();
    return std::abs(value) <= std::numeric_limits<int>::max() ? static_cast<int>(value) : LOWEST;
}

/// Converts between projective points (column, row, depth) and real-world points (x to the image's
/// right, y up, z away), both in millimetres.
class AbstractCoordConverter {
public:
    virtual ~AbstractCoordConverter() = default;

    virtual cv::Point3f projectiveToRealWorld(int x, int y, uint16_t depth) const = 0;
    /// Not finite for `Z` = 0.
    virtual cv::Point3f realWorldToProjective(float X, float Y, float Z) const = 0;
};

/// A pinhole camera with its principal point at the centre of the frame. Immutable.
class CoordConverter final : public AbstractCoordConverter {
public:
    /// The focal lengths are in pixels of `frame`.
    CoordConverter(double fx, double fy, cv::Size frame = {REFERENCE_WIDTH, REFERENCE_HEIGHT})
        : _frame(frame),
          _fx(fx),
          _fy(fy),
          _inverseFx(1 / fx),
          _inverseFy(1 / fy),
          _cx(frame.width * 0.5),
          _cy(frame.height * 0.5)
    {}

    cv::Size frame() const { return _frame; }
    double fx() const { return _fx; }
    double fy() const { return _fy; }

    cv::Point3f projectiveToRealWorld(int x, int y, uint16_t depth) const override
    {
        return cv::Point3d((x - _cx) * depth * _inverseFx, -(y - _cy) * depth * _inverseFy, depth);
    }

    cv::Point3f projectiveToRealWorld(const cv::Point& pixel, uint16_t depth) const
    {
        return projectiveToRealWorld(pixel.x, pixel.y, depth);
    }

    /// Truncates all three coordinates first.
    cv::Point3f projectiveToRealWorld(const cv::Point3f& projective) const
    {
        return projectiveToRealWorld(truncate(projective.x), truncate(projective.y),
                                     static_cast<uint16_t>(truncate(projective.z)));
    }

    cv::Point3f realWorldToProjective(float X, float Y, float Z) const override
    {
        return project({X, Y, Z});
    }

    cv::Point3f realWorldToProjective(const cv::Point3f& point) const { return project(point); }

    /// The pixel that holds the point's projection.
    cv::Point realWorldToPixel(const cv::Point3f& point) const
    {
        const cv::Point3d projective = project(point);
        return {truncate(projective.x), truncate(projective.y)};
    }

private:
    cv::Point3d project(const cv::Point3d& p) const
    {
        return {p.x * _fx / p.z + _cx, _cy - p.y * _fy / p.z, p.z};
    }

    cv::Size _frame;
    double _fx, _fy;
    double _inverseFx, _inverseFy;
    double _cx, _cy;
};

} // namespace qel::utils::ni
