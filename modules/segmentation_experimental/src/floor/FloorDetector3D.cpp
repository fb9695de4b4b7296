#include "floor/FloorDetector3D.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

constexpr float DEGREE = static_cast<float>(CV_PI / 180);
constexpr int MAX_FAILURES = 4;
constexpr double MIN_NORMAL_LENGTH = 1e-4;

float angleBetween(const cv::Vec2f& a, const cv::Vec2f& b)
{
    return std::acos(std::clamp(cv::normalize(a).dot(cv::normalize(b)), -1.f, 1.f));
}

/// The larger of the differences in pitch and in roll.
float tiltBetween(const cv::Vec3f& p, const cv::Vec3f& q)
{
    return std::max(angleBetween({p[1], p[2]}, {q[1], q[2]}),
                    angleBetween({p[0], p[1]}, {q[0], q[1]}));
}

} // namespace

FloorDetector3D::FloorDetector3D(const UserSegmentatorParams& params)
    : _params(params),
      _distanceThreshold(params.tofHacks ? 150 : 40),
      _angleThreshold((params.tofHacks ? 10 : 3) * DEGREE)
{}

Camera FloorDetector3D::cameraOf(const cv::Mat& depth) const
{
    UserSegmentatorParams params = _params;
    params.unmirrored = true;
    return {params, depth.size()};
}

bool FloorDetector3D::detect(const cv::Mat& depth)
{
    const std::optional<Plane> fit = _ransac.fit(_grid.sample(depth, cameraOf(depth)));
    const bool agreed = fit && blendIn(*fit);
    _failures = std::clamp(_failures + (agreed ? -1 : 1), 0, MAX_FAILURES);

    if (_failures == 0)
        _acceptedPlane = _plane;
    else if (_failures == MAX_FAILURES)
        _acceptedPlane.reset();
    return _acceptedPlane.has_value();
}

/// False for a fit that disagrees. It then replaces the filtered plane: the camera may have moved.
bool FloorDetector3D::blendIn(const Plane& fit)
{
    if (!_plane || _failures == MAX_FAILURES)
        _plane = fit;
    if (tiltBetween(_plane->normal, fit.normal) >= _angleThreshold) {
        _plane = fit;
        return false;
    }

    // The fit that makes up for the last failure is about to be reported, and should be fresh.
    const float weight = _failures == 1 ? 0.9f : 0.5f;
    _plane = {weight * fit.normal + (1 - weight) * _plane->normal,
              weight * fit.point + (1 - weight) * _plane->point};
    return true;
}

void FloorDetector3D::getFloor(float point[3], float normal[3]) const
{
    const Plane floor = _acceptedPlane.value_or(Plane());
    std::copy_n(floor.point.val, 3, point);
    std::copy_n(floor.normal.val, 3, normal);
}

void FloorDetector3D::cutFloor(cv::Mat& depth, const float point[3], const float normal[3]) const
{
    const double length = cv::norm(cv::Vec3f(normal));
    if (!(length > MIN_NORMAL_LENGTH))
        return;
    const Plane floor = Plane{cv::Vec3f(normal) / length, cv::Vec3f(point)}.upward();

    // A pixel's point is z times its ray, so its height is z * (normal . ray) - normal . point.
    const Camera camera = cameraOf(depth);
    const float limit = _distanceThreshold + floor.normal.dot(floor.point);
    const auto risePerColumn = static_cast<float>(floor.normal[0] * camera.invFx);
    for (int row = 0; row < depth.rows; ++row) {
        const float firstRise = floor.normal.dot(cv::Vec3f(camera.toRealWorld({0, row}, 1)));
        auto* depths = depth.ptr<uint16_t>(row);
        for (int col = 0; col < depth.cols; ++col)
            depths[col] = depths[col] * (firstRise + col * risePerColumn) < limit ? 0 : depths[col];
    }
}

void FloorDetector3D::cutDetectedFloor(cv::Mat& depth) const
{
    if (_acceptedPlane)
        cutFloor(depth, _acceptedPlane->point.val, _acceptedPlane->normal.val);
}

void FloorDetector3D::cut(cv::Mat depth, cv::Mat& out)
{
    depth.copyTo(out);
    cutDetectedFloor(out);
}

} // namespace qel::segmentation_experimental
