#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qel::utils::math {

/// Turns the pixels of a depth map into points of the camera's frame and back: X to the image's
/// right, Y up, Z the depth, all in millimetres. Immutable.
///
/// X = depth * kx * (column - cx) and Y = depth * ky * (cy - row). The factors of the depth are
/// kept in a table each, so that a coordinate costs one multiplication.
class PointCloud {
public:
    /// The depth map is the camera's frame scaled to `width` x `height`. `focalLength` is in pixels
    /// of that frame scaled evenly to a width of 640, where it has `referenceHeight` rows.
    PointCloud(int width, int height, float focalLength, double referenceHeight = 480);

    /// The focal length, in pixels, of an image `size` pixels across that spans `fov` radians.
    static float focalFromFov(float size, float fov);

    cv::Size size() const { return _size; }
    int cx() const { return _size.width / 2; }
    int cy() const { return _size.height / 2; }
    float focalLength() const { return _focalLength; }
    float kx() const { return _kx; }
    float ky() const { return _ky; }
    /// The number of pixels as a share of 640 x 480, by which counts of pixels are scaled.
    float relativeArea() const;

    float xFactor(int column) const { return _xFactors[column]; }
    float yFactor(int row) const { return _yFactors[row]; }

    cv::Point3f pointAt(int column, int row, float depth) const
    {
        return {depth * xFactor(column), depth * yFactor(row), depth};
    }

    cv::Point3f getPoint(int x, int y, const cv::Mat_<short>& depth) const
    {
        return pointAt(x, y, depth(y, x));
    }

    cv::Point3f getPoint(cv::Point pixel, const cv::Mat_<short>& depth) const
    {
        return getPoint(pixel.x, pixel.y, depth);
    }

    /// The X (CV_32FC1), the Y (CV_32FC1) or both (CV_32FC2) of every pixel; 0 where the depth is.
    /// `depth` has the cloud's size and 16-bit elements, which are read as unsigned.
    void computeX(const cv::Mat& depth, cv::Mat& out) const;
    void computeY(const cv::Mat& depth, cv::Mat& out) const;
    void computeXY(const cv::Mat& depth, cv::Mat& out) const;

    /// The pixel that sees `point`, truncated. It may lie outside the image.
    cv::Point project(const cv::Point3f& point) const;

private:
    cv::Size _size;
    float _focalLength;
    float _kx;
    float _ky;
    std::vector<float> _xFactors; ///< By column.
    std::vector<float> _yFactors; ///< By row.
};

} // namespace qel::utils::math
