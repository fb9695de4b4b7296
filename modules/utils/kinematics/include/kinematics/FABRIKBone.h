#pragma once

#include "kinematics/Rotations.h"

#include <array>
#include <vector>

namespace qel::utils::kinematics {

/// The bones of a human FABRIK model, each named after the joint at which it starts.
namespace bone {
enum Id : int {
    WAIST,
    TORSO,
    NECK,
    HEAD,
    SHOULDER_A,
    ELBOW_A,
    WRIST_A,
    SHOULDER_B,
    ELBOW_B,
    WRIST_B,
    HIP_A,
    KNEE_A,
    ANKLE_A,
    HIP_B,
    KNEE_B,
    ANKLE_B,
    HAND_A,
    HAND_B,
    COLLAR, ///< The point of the spine between the shoulders.
    COLLAR_A,
    COLLAR_B,
    COUNT
};
} // namespace bone

/// All of a `FABRIKBone` but its links. Millimetres in the camera's frame, and radians.
struct FABRIKBoneState {
    static constexpr float DEFAULT_LIMIT_ANGLE = 89 * CV_PI / 180;

    int id = -1;
    cv::Point3f position; ///< Not measured while z is not above 0.
    float length = 0;     ///< To the child; negative for a bone without a length.

    /// From the world into the bone's frame.
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    /// The orientation after the last alignment that took place.
    Eigen::Quaternionf savedOrientation = Eigen::Quaternionf::Identity();
    cv::Point3f direction;    ///< Of the bone, in its own frame.
    cv::Point3f axisRotate;   ///< The axis of that frame which `alignAxis` aligns.
    float angleThreshold = 0; ///< What the value of an alignment must exceed.

    // Joint limits, which the model file carries and the solver does not apply.
    cv::Point3f limitDirection;
    cv::Point3f limitAxisRotate;
    bool internalCone = true;
    float minAngle = -CV_PI;
    float maxAngle = CV_PI;
    std::array<float, 4> rotationLimitAngles{DEFAULT_LIMIT_ANGLE, DEFAULT_LIMIT_ANGLE,
                                             DEFAULT_LIMIT_ANGLE, DEFAULT_LIMIT_ANGLE};
};

/// One joint of a chain. Its links point into the model that owns it, and so are never copied.
struct FABRIKBone : FABRIKBoneState {
    enum Axis { X, Y, Z };

    FABRIKBone() = default;
    FABRIKBone(const FABRIKBone& other) : FABRIKBoneState(other) {}
    FABRIKBone& operator=(const FABRIKBone& other);

    /// Makes the bone as new, without links.
    void reset();

    int getFirstChildId() const { return children.empty() ? -1 : children.front()->id; }
    /// The direction in the world of a vector of the bone's frame.
    cv::Point3f toWorld(const cv::Point3f& local) const;

    /// Slides each child along its line to `length`, where both ends have depth.
    void placeChildren();
    /// Moves the bone with all its descendants.
    void translateTo(cv::Point3f target);

    /// Takes the least rotation under which `direction` runs along `vector`.
    void orientAlong(const cv::Point3f& vector);
    /// Turns on from the present orientation until `axisRotate` runs along `vector`. If `value` is
    /// not above `angleThreshold`, returns to `savedOrientation` instead.
    void alignAxis(const cv::Point3f& vector, float value);
    /// The same for an axis of the bone's frame.
    void alignBasisAxis(const cv::Point3f& vector, float value, Axis axis);

    std::vector<FABRIKBone*> children; ///< The next bone of its chain, if any.
    FABRIKBone* parent = nullptr;

private:
    void align(const cv::Point3f& localAxis, const cv::Point3f& vector, float value);
};

} // namespace qel::utils::kinematics
