/*
 * Fits a manifold to each depth frame and reads joint positions off the bones of the fitted
 * skeleton. The steps of process() share one skeleton record: old state is dropped for a fresh
 * user, the fit fills the joints, and then the optional filter, orientation finder and projection
 * work on the result in that order.
 */
#include "vitruvian/VitruvianSkeletonizer.h"

#include "normalization/Sampling.h"
#include "vitruvian/VitruvianManifold.h"

namespace qel::skeletonization::skeletonizer {
namespace {

struct JointOnBone {
    Joint joint;
    VitruvianBone bone;
    double distance; ///< Along the bone, in millimetres of the unscaled model.
};

// A distance of 0 is the origin of the bone itself. The head, wrists and ankles lie further along
// a bone: a wrist is the point 250 up the y axis of its forearm. Joints not listed here keep
// confidence 0.
constexpr JointOnBone MEASURED_JOINTS[] = {
    {WAIST, WAIST_BONE, 0},
    {TORSO, TORSO_BONE, 0},
    {NECK, NECK_BONE, 0},
    {HEAD, NECK_BONE, 100},
    {SHOULDER_A, UPPER_ARM_BONE_A, 0},
    {ELBOW_A, FOREARM_BONE_A, 0},
    {WRIST_A, FOREARM_BONE_A, 250},
    {SHOULDER_B, UPPER_ARM_BONE_B, 0},
    {ELBOW_B, FOREARM_BONE_B, 0},
    {WRIST_B, FOREARM_BONE_B, 250},
    {HIP_A, THIGH_BONE_A, 0},
    {KNEE_A, SHIN_BONE_A, 0},
    {ANKLE_A, SHIN_BONE_A, 250},
    {HIP_B, THIGH_BONE_B, 0},
    {KNEE_B, SHIN_BONE_B, 0},
    {ANKLE_B, SHIN_BONE_B, 250},
};

} // namespace

VitruvianSkeletonizer::VitruvianSkeletonizer(double scale,
                                             std::unique_ptr<VitruvianManifold> manifold,
                                             const SkeletonizerParts& parts)
    : _manifold(std::move(manifold)), _parts(parts)
{
    constexpr double LEAST_SCALE = 1e-9;
    _scale = scale;
    // A scale at or below the threshold never reaches truncatedStep(); the manifold then works
    // with step 1.
    _manifold->setStep(scale <= LEAST_SCALE ? 1 : utils::normalization::truncatedStep(scale));
}

VitruvianSkeletonizer::~VitruvianSkeletonizer() = default;

void VitruvianSkeletonizer::process(const cv::Mat& depth, const cv::Mat& userMask,
                                    const UserPtr& user)
{
    prepare(depth, userMask, user);
    Skeleton& skeleton = *getSkeleton();

    // Cleared before the fit, so that a failed one leaves zero positions and zero confidences
    // instead of those of the last frame.
    _joints.assign(JOINT_COUNT, {});
    skeleton.confidences.assign(JOINT_COUNT, 0);
    if (_manifold->fit(depth, userMask, skeleton.userId))
        readJoints(skeleton);
    skeleton.positions = _joints;

    if (_parts.filter)
        _parts.filter->filter(skeleton, _joints);
    if (_parts.orientationFinder)
        _parts.orientationFinder->find(&skeleton);
    if (_parts.coordConverter)
        project(skeleton);
    // Cleared last, because prepare() still has to see the flag. From the next frame on, the state
    // kept for this user is carried over.
    skeleton.fresh = false;
}

// Drops what the filter and the manifold hold under the id of a fresh skeleton. Without this the
// new user would be continued from the state of whoever had that id before.
void VitruvianSkeletonizer::prepare(const cv::Mat&, const cv::Mat&, const UserPtr&)
{
    const Skeleton& skeleton = *getSkeleton();
    if (!skeleton.fresh)
        return;
    if (_parts.filter)
        _parts.filter->reset(skeleton.userId);
    _manifold->forget(skeleton.userId);
}

void VitruvianSkeletonizer::readJoints(Skeleton& skeleton)
{
    for (const auto& [joint, bone, distance] : MEASURED_JOINTS) {
        const Eigen::Vector3d point =
            _manifold->skeleton().bones[bone].globalTransform * Eigen::Vector3d(0, distance, 0);
        // The model's z axis runs against that of the joints: a bone point at z = -2000 becomes a
        // joint at depth 2000.
        _joints[joint] = cv::Point3d(point.x(), point.y(), -point.z());
        skeleton.confidences[joint] = 1;
    }
}

void VitruvianSkeletonizer::project(Skeleton& skeleton) const
{
    constexpr double NEAREST_JOINT_MM = 0.001;
    for (int joint = 0; joint < JOINT_COUNT; ++joint) {
        const cv::Point3f& position = skeleton.positions[joint];
        // A joint that was not read lies at the origin, and a point of zero depth has no
        // projection, so it gets zeros.
        skeleton.projectivePositions[joint] =
            std::abs(position.z) > NEAREST_JOINT_MM
                ? _parts.coordConverter->realWorldToProjective(position)
                : cv::Point3f();
    }
}

} // namespace qel::skeletonization::skeletonizer
