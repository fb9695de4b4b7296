/*
 * Builds poses from formulas and blends between them. walker ties the phase of walkingPose to the
 * distance covered, so drawing it at growing distances gives a steady walk.
 */
#include "scene/Poses.h"

#include "Geometry.h"

namespace qel::scene {
namespace {

template <typename Part>
Part blend(const Part& from, const Part& to, float t, std::initializer_list<float Part::*> angles)
{
    // Whatever is not among `angles`, such as a fist, can't be mixed and switches over at t = 0.5.
    Part part = t < 0.5f ? from : to;
    for (const auto angle : angles)
        part.*angle = mix(from.*angle, to.*angle, t);
    return part;
}

} // namespace

Pose standingPose(float armsOutDegrees)
{
    Pose pose;
    for (Arm& arm : pose.arms) {
        arm.out = armsOutDegrees;
        arm.elbow = 0;
        arm.roll = 60;
    }
    return pose;
}

Pose tPose()
{
    return standingPose(90);
}

Pose walkingPose(float phase)
{
    Pose pose;
    for (const Side side : SIDES) {
        // Side B is half a cycle behind: at phase 0.25 the sines are 1 for A and -1 for B. The
        // arms take the opposite sign to their legs.
        const float angle = 360 * DEGREE * (phase + 0.5f * side);
        const float ahead = std::sin(angle);
        // The knee gives way while the leg swings through, most of all just before it passes.
        const float swinging = std::max(0.f, std::cos(angle + 25 * DEGREE));

        Leg& leg = pose.legs[side];
        leg.out = 1;
        leg.knee = 5 + 50 * swinging * swinging;
        // A bent knee carries the foot back, so the thigh swings further forwards to make up for
        // part of it.
        leg.forward = 22 * ahead + 0.4f * leg.knee;
        leg.ankle = -6 * ahead;
        pose.arms[side].forward = -20 * ahead;
        pose.arms[side].elbow = 22 - 12 * ahead;
    }
    pose.spine.forward = 3;
    return pose;
}

Person walker(cv::Point2f start, float heading, float distanceMm, const Shape& shape)
{
    constexpr float DOUBLE_STEP_MM = 1250;
    const cv::Point3f way = turn(heading) * offset(0, 0, distanceMm);
    // Step length grows with the body: at scale 1, 625 mm is phase 0.5, one single step.
    return {start + cv::Point2f(way.x, way.z), heading,
            walkingPose(distanceMm / (DOUBLE_STEP_MM * shape.scale)), shape};
}

Pose interpolate(const Pose& from, const Pose& to, float t)
{
    Pose pose;
    for (const Side side : SIDES) {
        pose.arms[side] =
            blend(from.arms[side], to.arms[side], t,
                  {&Arm::out, &Arm::forward, &Arm::twist, &Arm::elbow, &Arm::roll, &Arm::wrist});
        pose.legs[side] = blend(from.legs[side], to.legs[side], t,
                                {&Leg::out, &Leg::forward, &Leg::twist, &Leg::knee, &Leg::ankle});
    }
    for (const auto bend : {&Pose::pelvis, &Pose::spine, &Pose::head})
        pose.*bend =
            blend(from.*bend, to.*bend, t, {&Bend::forward, &Bend::sideways, &Bend::twist});
    return pose;
}

Person interpolate(const Person& from, const Person& to, float t)
{
    // The heading goes by plain numbers, not the shorter way round: from 170 to -170 it passes
    // through 0.
    return {mix(from.position, to.position, t), mix(from.heading, to.heading, t),
            interpolate(from.pose, to.pose, t), from.shape};
}

} // namespace qel::scene
