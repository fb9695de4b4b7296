/*
 * Turns a person's shape, pose and position into joints and bone frames, and finds the arm angles
 * that bring a hand to a point. Articulator chains bones outwards from hips at the origin;
 * figureOf then lifts the result onto the floor, and its camera overload carries that into the
 * camera's frame. In the other direction, armReaching solves for an arm with bendTowards, using
 * the same shoulderOffset as placeArm so that both agree on where the shoulder is.
 */
#include "scene/Figure.h"

#include "Anatomy.h"
#include "Geometry.h"

#include <algorithm>

namespace qel::scene {
namespace {

cv::Matx33f rotationOf(const Bend& bend, float share = 1)
{
    // The twist acts first, about the upright axis, and the lean after it. The signs are negative
    // because pitch takes what stands up backwards; positive angles here lean forwards and towards
    // side A.
    return rotationBy(-bend.forward * share, 0, -bend.sideways * share) * turn(bend.twist * share);
}

/// Shoulder A in the chest's axes, from the middle of the resting shoulders. The shoulder girdle
/// follows the arm: up and inwards as it rises, forwards as it reaches out.
cv::Point3f shoulderOffset(const Shape& shape, const Arm& arm)
{
    constexpr float LIFT_STARTS_DEGREES = 50;
    const cv::Point3f fullLift = offset(-25, 60, 0);
    constexpr float FULL_REACH = 25;

    // The length of (out, forward) is the whole angle from hanging down. At 115 degrees the lift
    // is (115 - 50) / 130 = 0.5, which puts the shoulder 30 higher and 12.5 further in.
    const float raised = std::hypot(arm.out, arm.forward);
    const float lift =
        std::clamp((raised - LIFT_STARTS_DEGREES) / (180 - LIFT_STARTS_DEGREES), 0.f, 1.f);
    // The forward part of the arm's direction: 0 hanging, 1 straight ahead, and negative behind,
    // which draws the shoulder back.
    const float reach = -(swing(arm.out, arm.forward) * offset(0, -1, 0)).z;
    return (offset(SHOULDER_OUT * shape.shoulderWidth, 0, FULL_REACH * reach) + fullLift * lift) *
           shape.scale;
}

/// Builds a figure outwards from the middle of its hips, which lies at the origin.
class Articulator {
public:
    explicit Articulator(const Person& person)
        : _shape(person.shape), _pose(person.pose), _heading(turn(person.heading))
    {
        // The trunk must come first: arms start at the chest's end and hips turn with the pelvis.
        // The collars wait for both shoulders.
        placeTrunk();
        for (const Side side : SIDES) {
            placeArm(side);
            placeLeg(side);
        }
        joint(Joint::COLLAR_A) = joint(Joint::COLLAR_B) =
            (joint(Joint::SHOULDER_A) + joint(Joint::SHOULDER_B)) / 2;
    }

    Figure takeFigure() { return std::move(_figure); }

private:
    cv::Point3f& joint(Joint which) { return _figure.joints[which]; }

    /// Returns the bone's end; `extent` is that of a body of scale 1, in the bone's axes.
    cv::Point3f place(Bone bone, const cv::Point3f& start, const cv::Matx33f& rotation,
                      const cv::Point3f& extent)
    {
        _figure.bone(bone) = {start, start + rotation * extent * _shape.scale, rotation};
        return _figure.bone(bone).end;
    }

    void placeTrunk()
    {
        const auto up = [&](float from, float to) {
            return offset(0, (to - from) * _shape.trunkLength, 0);
        };
        const cv::Matx33f pelvis = _heading * rotationOf(_pose.pelvis);
        // Both bends count from the pelvis, so they don't add up: a spine bent by 30 degrees leans
        // the abdomen by 15 and the chest by 30. Neck and head share the head's bend likewise,
        // from the chest.
        const cv::Matx33f abdomen = pelvis * rotationOf(_pose.spine, 0.5f);
        const cv::Matx33f chest = pelvis * rotationOf(_pose.spine);

        joint(Joint::WAIST) = place(Bone::PELVIS, {}, pelvis, up(0, WAIST_HEIGHT));
        joint(Joint::TORSO) =
            place(Bone::ABDOMEN, joint(Joint::WAIST), abdomen, up(WAIST_HEIGHT, TORSO_HEIGHT));
        const cv::Point3f collar =
            place(Bone::CHEST, joint(Joint::TORSO), chest, up(TORSO_HEIGHT, SHOULDER_HEIGHT));
        joint(Joint::NECK) = place(Bone::NECK, collar, chest * rotationOf(_pose.head, 0.3f),
                                   up(SHOULDER_HEIGHT, NECK_HEIGHT));
        joint(Joint::HEAD) = place(Bone::HEAD, joint(Joint::NECK), chest * rotationOf(_pose.head),
                                   offset(0, HEAD_HEIGHT - NECK_HEIGHT, HEAD_FORWARD));
    }

    void placeArm(Side side)
    {
        const Arm& arm = _pose.arms[side];
        const BoneFrame& chest = _figure.bone(Bone::CHEST);
        const auto extend = [&](Bone bone, const cv::Point3f& start, const cv::Matx33f& rotation,
                                float length) {
            // Mirroring the rotation is enough for side B, because the extent has no sideways
            // part.
            return place(onSide(side, bone), start, chest.rotation * onSide(side, rotation),
                         offset(0, -length * _shape.armLength, 0));
        };
        // Each rotation builds on the one before it, in the chest's axes. The twist leaves the
        // elbow where it is but decides which way the forearm bends.
        const cv::Matx33f upperArm = swing(arm.out, arm.forward) * turn(arm.twist);
        const cv::Matx33f forearm = upperArm * pitch(arm.elbow);
        const cv::Matx33f hand = forearm * turn(arm.roll) * swing(-arm.wrist, 0);
        const float handLength = arm.fist ? WRIST_TO_KNUCKLES : WRIST_TO_FINGERTIP;

        // shoulderOffset already includes the scale, which place multiplies in again, so it is
        // divided out here.
        const cv::Point3f shoulder =
            place(onSide(side, Bone::CLAVICLE_A), chest.end, chest.rotation,
                  onSide(side, shoulderOffset(_shape, arm)) / _shape.scale);
        const cv::Point3f elbow = extend(Bone::UPPER_ARM_A, shoulder, upperArm, UPPER_ARM_LENGTH);
        const cv::Point3f wrist = extend(Bone::FOREARM_A, elbow, forearm, FOREARM_LENGTH);
        const cv::Point3f fingertip = extend(Bone::HAND_A, wrist, hand, handLength);
        joint(onSide(side, Joint::SHOULDER_A)) = shoulder;
        joint(onSide(side, Joint::ELBOW_A)) = elbow;
        joint(onSide(side, Joint::WRIST_A)) = wrist;
        // Fist or open hand, the joint stays 80 from the wrist: 0.8 of a bone of 100, or 0.48 of
        // one of 165. armReaching relies on that length, with the wrist unbent.
        joint(onSide(side, Joint::HAND_A)) = mix(wrist, fingertip, WRIST_TO_HAND / handLength);
        joint(onSide(side, Joint::FINGERTIP_A)) = fingertip;
    }

    void placeLeg(Side side)
    {
        const Leg& leg = _pose.legs[side];
        const auto extend = [&](Bone bone, const cv::Point3f& start, const cv::Matx33f& rotation,
                                const cv::Point3f& extent) {
            // Legs start from the heading, not from the pelvis: tilting the pelvis moves the hip
            // joints but doesn't swing the legs.
            return place(onSide(side, bone), start, _heading * onSide(side, rotation), extent);
        };
        const cv::Matx33f thigh = swing(leg.out, leg.forward) * turn(leg.twist);
        const cv::Matx33f shin = thigh * pitch(-leg.knee);
        const cv::Point3f down = offset(0, -_shape.legLength, 0);
        const cv::Point3f ballOfFoot = offset(0, -50, 125);

        const cv::Point3f hip =
            _figure.bone(Bone::PELVIS).rotation *
            onSide(side, offset(HIP_OUT * _shape.hipWidth * _shape.scale, 0, 0));
        const cv::Point3f knee = extend(Bone::THIGH_A, hip, thigh, down * THIGH_LENGTH);
        const cv::Point3f ankle = extend(Bone::SHIN_A, knee, shin, down * SHIN_LENGTH);
        joint(onSide(side, Joint::HIP_A)) = hip;
        joint(onSide(side, Joint::KNEE_A)) = knee;
        joint(onSide(side, Joint::ANKLE_A)) = ankle;
        joint(onSide(side, Joint::FOOT_A)) =
            extend(Bone::FOOT_A, ankle, shin * pitch(leg.ankle), ballOfFoot);
    }

    const Shape& _shape;
    const Pose& _pose;
    const cv::Matx33f _heading;
    Figure _figure;
};

/// The y of the lowest heel or toe.
float lowestSole(const Figure& figure, float scale)
{
    float lowest = std::numeric_limits<float>::max();
    for (const Side side : SIDES) {
        const BoneFrame& foot = figure.bone(onSide(side, Bone::FOOT_A));
        for (const float forward : {-HEEL_BACK, TOES_FORWARD}) {
            const cv::Point3f sole = foot.rotation * offset(0, -ANKLE_HEIGHT, forward) * scale;
            lowest = std::min(lowest, foot.start.y + sole.y);
        }
    }
    return lowest;
}

Figure moved(Figure figure, const cv::Matx33f& rotation, const cv::Point3f& shift)
{
    // The rotation is about the origin, so `shift` is measured in the new frame.
    for (int joint = Joint::HEAD; joint < Joint::JOINT_COUNT; ++joint)
        figure.joints[joint] = rotation * figure.joints[joint] + shift;
    for (BoneFrame& bone : figure.bones) {
        bone = {rotation * bone.start + shift, rotation * bone.end + shift,
                rotation * bone.rotation};
    }
    return figure;
}

/// Two-bone inverse kinematics; `target` is measured from the shoulder.
Arm bendTowards(float upper, float lower, const cv::Point3f& target, float elbowOut)
{
    // Never quite straight, so that the elbow still says which way the arm is twisted.
    const float distance = std::clamp(length(target), 0.25f * upper, 0.9999f * (upper + lower));
    const cv::Point3f axis = unit(target);
    // Carried from straight ahead to the axis by the shortest way, which is smooth wherever a hand
    // goes.
    const cv::Point3f ahead = offset(0, 0, 1);
    const cv::Point3f asideAhead = swing(elbowOut, 0) * offset(0, -1, 0);
    const cv::Point3f halfway = unit(ahead + axis);
    // For a vector perpendicular to `ahead`, such as this one, a reflection across `halfway`
    // equals that shortest rotation, and the result is perpendicular to the axis.
    const cv::Point3f aside = asideAhead - 2 * asideAhead.dot(halfway) * halfway;
    // The law of cosines gives the elbow's place along the axis. With bones of 285 and 330 and a
    // distance of 400 it is 165 along and 232 aside. The max keeps rounding from handing sqrt a
    // negative number.
    const float along = (upper * upper - lower * lower + distance * distance) / (2 * distance);
    const cv::Point3f elbow =
        axis * along + aside * std::sqrt(std::max(0.f, upper * upper - along * along));

    Arm arm;
    // The inverse of swing: the angle from hanging down, split by its bearing, which is 0 towards
    // side A and 90 degrees forwards.
    const float raised = std::atan2(std::hypot(elbow.x, elbow.z), -elbow.y) / DEGREE;
    const float bearing = std::atan2(-elbow.z, elbow.x);
    arm.out = raised * std::cos(bearing);
    arm.forward = raised * std::sin(bearing);
    // In the upper arm's axes before any twist, the forearm's bearing is the twist and its angle
    // from hanging down is the elbow's bend.
    const cv::Point3f forearm = swing(arm.out, arm.forward).t() * (axis * distance - elbow);
    arm.twist = std::atan2(forearm.x, -forearm.z) / DEGREE;
    arm.elbow = std::atan2(std::hypot(forearm.x, forearm.z), -forearm.y) / DEGREE;
    return arm;
}

} // namespace

Figure figureOf(const Person& person)
{
    Figure figure = Articulator(person).takeFigure();
    // Puts the lowest heel or toe at height 0. With average legs, straight and upright, that sole
    // is at -(415 + 400 + 75), so the hips rise to 890.
    const float hipHeight = -lowestSole(figure, person.shape.scale);
    return moved(std::move(figure), cv::Matx33f::eye(),
                 {person.position.x, hipHeight, person.position.y});
}

Figure figureOf(const Person& person, const Camera& camera)
{
    return moved(figureOf(person), camera.rotation(), camera.toCamera({}));
}

Arm armReaching(const Shape& shape, const cv::Point3f& target, float elbowOut)
{
    // The shoulder moves with the arm, but so little that a few rounds settle both.
    constexpr int ROUNDS = 6;
    const float scale = shape.scale * shape.armLength;
    Arm arm;
    // Each round aims from the shoulder that the previous round's arm implies; the first takes the
    // default arm's.
    for (int round = 0; round < ROUNDS; ++round) {
        arm = bendTowards(UPPER_ARM_LENGTH * scale, (FOREARM_LENGTH + WRIST_TO_HAND) * scale,
                          target - shoulderOffset(shape, arm), elbowOut);
    }
    return arm;
}

// Set the trunk, legs, position and heading before calling this, as changing them later carries
// the hand away from the point. The whole arm is replaced, including its roll, wrist and fist.
void Person::reach(Side side, const cv::Point3f& inRoom)
{
    const BoneFrame chest = figureOf(*this).bone(Bone::CHEST);
    // The chest's end is the middle of the resting shoulders, and the mirroring states the target
    // as for side A, as armReaching expects.
    const cv::Point3f target = onSide(side, chest.rotation.t() * (inRoom - chest.end));
    constexpr float ELBOW_OUT_DEGREES = 30;
    pose.arms[side] = armReaching(shape, target, ELBOW_OUT_DEGREES);
}

} // namespace qel::scene
