#include "math/PointCloud.h"

#include "ni/CoordConverter.h"

#include <cassert>
#include <cmath>

namespace qel::utils::math {
namespace {

/// Fills `out` with `factorAt(column, row)` times each pixel's depth.
template <typename Element, typename FactorAt>
void scaleByDepth(const cv::Mat& depth, cv::Size size, cv::Mat& out, FactorAt factorAt)
{
    assert(depth.size() == size && depth.elemSize() == sizeof(uint16_t));
    out.create(size, cv::traits::Type<Element>::value);
    for (int row = 0; row < size.height; ++row) {
        const auto* depths = depth.ptr<uint16_t>(row);
        auto* results = out.ptr<Element>(row);
        for (int column = 0; column < size.width; ++column)
            results[column] = factorAt(column, row) * static_cast<float>(depths[column]);
    }
}

} // namespace

PointCloud::PointCloud(int width, int height, float focalLength, double referenceHeight)
    : _size(width, height),
      _focalLength(focalLength),
      _kx(static_cast<float>(double{ni::REFERENCE_WIDTH} / width) / focalLength),
      _ky(static_cast<float>(referenceHeight / height) / focalLength)
{
    assert(width > 0 && height > 0);
    for (int column = 0; column < width; ++column)
        _xFactors.push_back(_kx * static_cast<float>(column - cx()));
    for (int row = 0; row < height; ++row)
        _yFactors.push_back(_ky * static_cast<float>(cy() - row));
}

float PointCloud::focalFromFov(float size, float fov)
{
    return size / (2 * std::tan(fov * 0.5f));
}

float PointCloud::relativeArea() const
{
    return static_cast<float>(_size.width / double{ni::REFERENCE_WIDTH} *
                              (_size.height / double{ni::REFERENCE_HEIGHT}));
}

void PointCloud::computeX(const cv::Mat& depth, cv::Mat& out) const
{
    scaleByDepth<float>(depth, _size, out, [this](int column, int) { return xFactor(column); });
}

void PointCloud::computeY(const cv::Mat& depth, cv::Mat& out) const
{
    scaleByDepth<float>(depth, _size, out, [this](int, int row) { return yFactor(row); });
}

void PointCloud::computeXY(const cv::Mat& depth, cv::Mat& out) const
{
    scaleByDepth<cv::Vec2f>(depth, _size, out, [this](int column, int row) {
        return cv::Vec2f(xFactor(column), yFactor(row));
    });
}

cv::Point PointCloud::project(const cv::Point3f& point) const
{
    return {ni::truncate(point.x / _kx / point.z + static_cast<float>(cx())),
            ni::truncate(static_cast<float>(cy()) - point.y / _ky / point.z)};
}

} // namespace qel::utils::math
