#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace qel::scene {

/// Side A lies at the larger x for a person who faces the camera.
enum Side { SIDE_A, SIDE_B };
constexpr std::array<Side, 2> SIDES{SIDE_A, SIDE_B};

/// A build and its clothing. The defaults are an average adult, 1705 mm tall, in close clothes.
struct Shape {
    static constexpr float STANDARD_HEIGHT_MM = 1705;

    float scale = 1; ///< Of everything, the millimetres below included.

    // Factors on the average.
    float girth = 1;
    float trunkLength = 1;
    float armLength = 1;
    float legLength = 1;
    float shoulderWidth = 1;
    float waistWidth = 1;
    float hipWidth = 1;
    float limbWidth = 1;
    float headSize = 1;

    // Millimetres added to the bare body.
    float belly = 0;
    float bust = 0;
    float hair = 5;
    float top = 8;
    float trousers = 6;

    // Millimetres that these hang down; 0 for none.
    float longHair = 0; ///< From the centre of the head.
    float hem = 0;      ///< A loose top or a skirt, from the hips.

    bool longSleeves = true;

    static Shape ofHeight(float heightMm) { return {heightMm / STANDARD_HEIGHT_MM}; }
};

/// Degrees, relative to the chest and alike for both sides; all 0 hangs straight down.
/// `out` and `forward` together are one swing, by their hypotenuse, in the direction they give.
struct Arm {
    float out = 12; ///< 90 is level and sideways, 180 straight up.
    float forward = 0;
    float twist = 0; ///< At 0 the elbow bends forwards, at 90 outwards.
    float elbow = 10;
    float roll = 30; ///< At 0 a hanging palm faces the thigh, at 90 forwards.
    float wrist = 0; ///< Towards the palm.
    bool fist = false;
};

/// Degrees, relative to the vertical and alike for both sides; swung like an `Arm`.
struct Leg {
    float out = 3;
    float forward = 0;
    float twist = 8; ///< Toes outwards.
    float knee = 0;
    float ankle = 0; ///< Toes up.
};

/// Degrees.
struct Bend {
    float forward = 0;
    float sideways = 0; ///< Towards side A.
    float twist = 0;    ///< Towards side A, like `Person::heading`.
};

/// The default stands at ease. In every pose the lower foot rests on the floor.
struct Pose {
    std::array<Arm, 2> arms; ///< By `Side`.
    std::array<Leg, 2> legs;
    Bend pelvis; ///< Carries the trunk along, but does not turn the legs.
    Bend spine;  ///< The chest relative to the pelvis.
    Bend head;   ///< Relative to the chest.
};

struct Person {
    cv::Point2f position{0, 2600}; ///< The room's x and z below the middle of the hips.
    /// Degrees: 0 faces the camera, 90 faces +x. Positive takes shoulder A away from the camera.
    float heading = 0;
    Pose pose{};
    Shape shape{};

    /// Puts a hand joint on a point of the room's frame, or as near to it as the arm gets, with
    /// the elbow down and out.
    void reach(Side side, const cv::Point3f& inRoom);
};

/// The rigid parts of a body.
enum class Bone : uint8_t {
    NONE,
    PELVIS,  ///< From the middle of the hips to the waist joint.
    ABDOMEN, ///< On to the torso joint.
    CHEST,   ///< On to the collar.
    NECK,    ///< On to the neck joint.
    HEAD,    ///< On to the centre of the head.
    CLAVICLE_A,
    UPPER_ARM_A,
    FOREARM_A,
    HAND_A, ///< From the wrist to the fingertip.
    THIGH_A,
    SHIN_A,
    FOOT_A,
    CLAVICLE_B,
    UPPER_ARM_B,
    FOREARM_B,
    HAND_B,
    THIGH_B,
    SHIN_B,
    FOOT_B
};
constexpr int BONE_COUNT = static_cast<int>(Bone::FOOT_B) + 1;

/// The counterpart on `side` of a bone of side A.
constexpr Bone onSide(Side side, Bone boneOfA)
{
    constexpr int A_TO_B = static_cast<int>(Bone::CLAVICLE_B) - static_cast<int>(Bone::CLAVICLE_A);
    return static_cast<Bone>(static_cast<int>(boneOfA) + side * A_TO_B);
}

struct BoneFrame {
    cv::Point3f start; ///< The end nearer to the pelvis.
    cv::Point3f end;
    /// The identity for a person who faces a level camera with every angle of the pose 0.
    cv::Matx33f rotation = cv::Matx33f::eye();
};

} // namespace qel::scene
