#pragma once

#include "scene/Person.h"

namespace qel::scene {

/// Upright, with both arms straight and `armsOutDegrees` away from the trunk.
Pose standingPose(float armsOutDegrees = 20);
Pose tPose();
/// `phase` counts double steps; at 0.25 leg A is foremost.
Pose walkingPose(float phase);

/// Someone who has walked `distanceMm` from `start` (the room's x and z) along `heading` degrees:
/// 90 crosses the image from left to right, 0 approaches the camera.
Person walker(cv::Point2f start, float heading, float distanceMm, const Shape& shape = {});

/// `from` at `t` = 0 and `to` at 1, linear in every angle.
Pose interpolate(const Pose& from, const Pose& to, float t);
/// Position and heading too; the shape stays that of `from`.
Person interpolate(const Person& from, const Person& to, float t);

} // namespace qel::scene
