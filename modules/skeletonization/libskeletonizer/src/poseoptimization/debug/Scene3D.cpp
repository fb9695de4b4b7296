/*
 * Collects coloured points, segments, circles and texts, and draws them as a perspective picture.
 * The add methods only store their shapes. render projects the stored shapes through the camera
 * matrix and then the eye's distance, which project adds along Z. The first picture fits the view
 * to the points unless fitView has already done so, and later pictures keep that view.
 */
#include "poseoptimization/debug/Scene3D.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

/// tan 25 degrees: the view is 50 degrees wide.
constexpr double HALF_VIEW_TANGENT = 0.4663076581549986;

/// Turns the axis `from` towards the axis `to`.
cv::Matx44d planeRotation(int from, int to, int degrees)
{
    const double radians = degrees * CV_PI / 180;
    cv::Matx44d rotation = cv::Matx44d::eye();
    // The column of `from` holds the cosine along `from` and the sine along `to`, so 90 degrees
    // carry the one axis onto the other.
    rotation(from, from) = rotation(to, to) = std::cos(radians);
    rotation(to, from) = std::sin(radians);
    rotation(from, to) = -std::sin(radians);
    return rotation;
}

cv::Point3d transformed(const cv::Matx44d& transform, const cv::Point3d& point)
{
    const cv::Vec4d result = transform * cv::Vec4d(point.x, point.y, point.z, 1);
    return {result[0], result[1], result[2]};
}

double focalLengthFor(int width)
{
    return width * 0.5 / HALF_VIEW_TANGENT;
}

cv::Scalar toScalar(Scene3D::Color color)
{
    return cv::Scalar(color.b, color.g, color.r);
}

} // namespace

cv::Matx44d Scene3D::rotationX(int degrees)
{
    return planeRotation(Y, Z, degrees);
}

cv::Matx44d Scene3D::rotationY(int degrees)
{
    return planeRotation(Z, X, degrees);
}

cv::Matx44d Scene3D::rotationZ(int degrees)
{
    // A positive angle turns Y towards X: 90 degrees take (0, 1, 0) to (1, 0, 0).
    return planeRotation(Y, X, degrees);
}

void Scene3D::rotate(int axis, int degrees)
{
    if (axis == X)
        multiply(rotationX(degrees));
    else if (axis == Y)
        multiply(rotationY(degrees));
    else if (axis == Z)
        multiply(rotationZ(degrees));
}

void Scene3D::translate(int axis, int amount)
{
    // This column is added after the camera's rotation, so the shift follows the viewer's axes and
    // not the scene's. Any other axis number changes nothing.
    if (axis >= X && axis <= Z)
        _camera(axis, 3) += amount;
}

void Scene3D::addPoints(const std::vector<Point>& points)
{
    _points.insert(_points.end(), points.begin(), points.end());
}

void Scene3D::addSegment(const cv::Point3f& a, const cv::Point3f& b, Color color, int thickness)
{
    _segments.push_back({a, b, color, thickness});
}

void Scene3D::addDottedSegment(const cv::Point3f& a, const cv::Point3f& b, Color color)
{
    // A hundred gaps need 101 dots, both ends included. The dots are ordinary points: unlike plain
    // segments, they count in fitView and can be hidden by nearer points.
    constexpr int GAPS = 100;
    for (int dot = 0; dot <= GAPS; ++dot) {
        const double t = static_cast<double>(dot) / GAPS;
        _points.push_back({cv::Point3d(b) * (1 - t) + cv::Point3d(a) * t, color});
    }
}

void Scene3D::addBox(const cv::Point3f& corner, const cv::Point3f& opposite, Color color,
                     int thickness, const cv::Vec3f& degrees)
{
    // The rightmost factor acts first: X, then Y, then Z. Fractions of a degree are cut off, so
    // 30.9 becomes 30.
    const cv::Matx44d rotation = rotationZ(static_cast<int>(degrees[Z])) *
                                 rotationY(static_cast<int>(degrees[Y])) *
                                 rotationX(static_cast<int>(degrees[X]));
    const cv::Point3d centre = cv::Point3d(corner + opposite) / 2;
    const cv::Point3d half = cv::Point3d(opposite - corner) / 2;

    // A corner's number has one bit for each axis, so an edge joins two that differ in one bit.
    const auto cornerAt = [&](int bits) {
        const cv::Point3d offset(bits & 1 ? half.x : -half.x, bits & 2 ? half.y : -half.y,
                                 bits & 4 ? half.z : -half.z);
        return centre + transformed(rotation, offset);
    };
    for (int bits = 0; bits < 8; ++bits) {
        for (const int axisBit : {1, 2, 4}) {
            // Starting only where the bit is clear draws each of the 12 edges once: corner 0 leads
            // to 1, 2 and 4, corner 5 only to 7.
            if (!(bits & axisBit))
                addSegment(cornerAt(bits), cornerAt(bits | axisBit), color, thickness);
        }
    }
}

void Scene3D::addCircle(const cv::Point3f& centre, int radius, int thickness, Color color)
{
    // The radius reaches cv::circle unchanged, so it counts pixels and does not shrink with
    // distance.
    _circles.push_back({centre, color, radius, thickness});
}

void Scene3D::addText(const std::string& text, const cv::Point3f& position, Color color)
{
    _texts.push_back({position, text, color});
}

void Scene3D::fitView(int width, int height)
{
    if (_points.empty())
        return;

    cv::Point3d mean;
    for (const Point& point : _points)
        mean += point.position;
    mean /= static_cast<double>(_points.size());
    // Replaces whatever translate had put into this column before the fit.
    _camera(X, 3) = -mean.x;
    _camera(Y, 3) = -mean.y;
    _camera(Z, 3) = -mean.z;

    _focal = focalLengthFor(width);
    const double verticalTangent = height * 0.5 / _focal;
    _distance = 0;
    for (const Point& point : _points) {
        const cv::Point3d offset = point.position - mean;
        // A point stays in view while |x| / (z + distance) does not exceed the tangent, which
        // gives this lower bound. An offset with x = 466.3 and z = 200 asks for 1000 - 200 = 800.
        // The largest demand wins.
        _distance = std::max({_distance, std::abs(offset.x) / HALF_VIEW_TANGENT - offset.z,
                              std::abs(offset.y) / verticalTangent - offset.z});
    }
    _fitted = true;
}

cv::Mat Scene3D::render(int width, int height)
{
    // Once fitted, the view stays as it is, even for a picture of another size; calling fitView
    // directly fits it anew.
    if (!_fitted) {
        _focal = focalLengthFor(width); // For a scene without points, which cannot be fitted.
        fitView(width, height);
        _fitted = true;
    }
    cv::Mat picture = cv::Mat::zeros(height, width, CV_8UC3);
    drawPoints(picture);
    // Overlays have no depth test, so they cover the points only because they come last.
    drawOverlays(picture);
    return picture;
}

/// Nothing for a position that is not in front of the eye, or too far off to be drawn towards.
std::optional<Scene3D::Projection> Scene3D::project(const cv::Point3d& position,
                                                    cv::Size picture) const
{
    constexpr double FARTHEST_PIXEL = 1 << 24;

    const cv::Point3d seen = transformed(_camera, position);
    const double depth = seen.z + _distance;
    // Adding 0.5 before floor rounds to the nearest pixel. Rows count downwards while Y points up,
    // hence the minus for the row.
    const double col = std::floor(picture.width * 0.5 + seen.x / depth * _focal + 0.5);
    const double row = std::floor(picture.height * 0.5 - seen.y / depth * _focal + 0.5);
    // The negated form rejects NaN as well. The bounds must be tested before the casts, because
    // converting a double that does not fit an int is undefined. Pixels outside the picture pass,
    // so a segment can cross its border.
    if (!(depth > 0 && std::abs(col) < FARTHEST_PIXEL && std::abs(row) < FARTHEST_PIXEL))
        return std::nullopt;
    return Projection{{static_cast<int>(col), static_cast<int>(row)}, depth};
}

void Scene3D::drawPoints(cv::Mat& picture) const
{
    cv::Mat1f nearest(picture.size(), std::numeric_limits<float>::max());
    for (const auto& [position, color] : _points) {
        const std::optional<Projection> at = project(position, picture.size());
        // The test for the border must precede the look-up, which would otherwise read outside the
        // buffer. At equal depth the earlier point stays.
        if (!at || !at->pixel.inside({{}, picture.size()}) || at->depth >= nearest(at->pixel))
            continue;
        nearest(at->pixel) = static_cast<float>(at->depth);
        picture.at<cv::Vec3b>(at->pixel) = cv::Vec3i(color.b, color.g, color.r);
    }
}

void Scene3D::drawOverlays(cv::Mat& picture) const
{
    constexpr double FULL_SIZE_TEXT_DEPTH = 1200;
    constexpr double NEAREST_TEXT_DEPTH = 1;

    for (const Segment& segment : _segments) {
        const std::optional<Projection> a = project(segment.a, picture.size());
        const std::optional<Projection> b = project(segment.b, picture.size());
        // A segment with one end behind the eye is dropped whole, not clipped.
        if (a && b) {
            cv::line(picture, a->pixel, b->pixel, toScalar(segment.color),
                     std::max(segment.thickness, 1));
        }
    }
    for (const Circle& circle : _circles) {
        if (const std::optional<Projection> at = project(circle.centre, picture.size()))
            cv::circle(picture, at->pixel, circle.radius, toScalar(circle.color), circle.thickness);
    }
    for (const Text& text : _texts) {
        if (const std::optional<Projection> at = project(text.position, picture.size())) {
            // Text at depth 2400 is drawn at half size; the lower bound on depth caps the scale at
            // 1200.
            const double scale = FULL_SIZE_TEXT_DEPTH / std::max(at->depth, NEAREST_TEXT_DEPTH);
            cv::putText(picture, text.text, at->pixel, cv::FONT_HERSHEY_SIMPLEX, scale,
                        toScalar(text.color));
        }
    }
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
