/*
 * Gives the pose tests a model and a made-up person whose joints are known. `exercisingPerson`
 * computes the true joints with plain rotations, `votesAround` blurs them into the votes that a
 * fit receives, and `worstJointError` measures how far the fitted model is from the truth. A test
 * has to pass the same truth to the last two for the error to mean anything.
 */
#pragma once

#include "poseoptimization/FrameData.h"
#include "poseoptimization/Points.h"
#include "poseoptimization/model/XMLSkeletonLoader.h"
#include "testing/Files.h"

#include <array>
#include <cmath>
#include <random>

namespace qel::skeletonization::skeletonizer::poseoptimization {

inline std::string modelPath()
{
    return testing::dataDirectory() + "pose_model.xml";
}

inline std::shared_ptr<Skeleton> loadModel()
{
    const auto model = std::make_shared<Skeleton>();
    XMLSkeletonLoader(modelPath()).load(*model);
    return model;
}

/// By `StatisticsJoint`.
using TrueJoints = std::array<Eigen::Vector3d, VOTED_JOINT_COUNT>;

/// A person of the sample model's proportions who sways, waves and treads with bent knees and
/// elbows, once in 2 pi of `phase`. Owes nothing to the model's own kinematics.
inline TrueJoints exercisingPerson(double phase, const Eigen::Vector3d& place = {100, 50, 2500})
{
    using Turn = Eigen::AngleAxisd;
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX(), y = Eigen::Vector3d::UnitY(),
                          z = Eigen::Vector3d::UnitZ();
    const double swing = std::sin(phase);

    TrueJoints joints;
    // Places a joint at the end of a limb. `from` must have been placed already, and `rotation` is
    // relative to the world, not to the limb before.
    const auto extend = [&](int joint, int from, const auto& rotation, const Eigen::Vector3d& by) {
        joints[joint] = joints[from] + rotation * by;
    };
    joints[STAT_TORSO] = place + swing * Eigen::Vector3d(120, 20, 80);
    const Eigen::Quaterniond chest = Turn(0.3 * swing, y) * Turn(0.1 * swing, z);
    const Eigen::Quaterniond pelvis(Turn(0.15 * swing, y));
    extend(STAT_COLLAR, STAT_TORSO, chest, 271 * y);
    extend(STAT_NECK, STAT_COLLAR, chest, 106 * y);
    extend(STAT_HEAD, STAT_NECK, chest, 130 * y);
    extend(STAT_WAIST, STAT_TORSO, pelvis, -195 * y);

    // Side 1 is A, on the positive x side, and -1 is B. The offsets 1 and 2 rely on the next
    // joints of the limb following the shoulder and the hip in the numbering.
    for (const int side : {1, -1}) {
        const int shoulder = side > 0 ? STAT_SHOULDER_A : STAT_SHOULDER_B;
        const Eigen::Quaterniond upperArm = chest * Turn(-0.6 * side + 0.5 * swing, z);
        const Eigen::Quaterniond forearm = upperArm * Turn(side + 0.4 * swing, y);
        extend(shoulder, STAT_COLLAR, chest, 163 * side * x);
        extend(shoulder + 1, shoulder, upperArm, 258 * side * x);
        extend(shoulder + 2, shoulder + 1, forearm, 249 * side * x);
        extend(side > 0 ? STAT_HAND_A : STAT_HAND_B, shoulder + 2, forearm, 90 * side * x);

        const int hip = side > 0 ? STAT_HIP_A : STAT_HIP_B;
        // Lies between 0.15 and 0.65, so the knees never straighten. Thigh and shin turn by
        // opposite angles, which keeps the lower leg's end straight below the hip: 842 * cos(0.4),
        // about 776, when `swing` is 0.
        const double lift = 0.4 + 0.25 * side * swing;
        extend(hip, STAT_WAIST, pelvis, 110 * side * x);
        extend(hip + 1, hip, pelvis * Turn(lift, x), -421 * y);
        extend(hip + 2, hip + 1, pelvis * Turn(-lift, x), -421 * y);
    }
    return joints;
}

/// `count` votes for each joint, with Gaussian noise along each axis.
inline VoteClouds votesAround(const TrueJoints& joints, int count, double noiseMm,
                              std::mt19937& random)
{
    std::normal_distribution<double> normal;
    VoteClouds clouds(joints.size());
    for (size_t joint = 0; joint < joints.size(); ++joint) {
        for (int vote = 0; vote < count; ++vote) {
            const Eigen::Vector3d noise{normal(random), normal(random), normal(random)};
            clouds[joint].push_back({toPoint(joints[joint] + noiseMm * noise), 1});
        }
    }
    return clouds;
}

/// In millimetres.
inline double worstJointError(const Skeleton& model, const TrueJoints& truth)
{
    double worst = 0;
    for (int id = 0; id < MODEL_BONE_COUNT; ++id) {
        const double error = (model.getBone(id)->getPosition() - truth[JOINT_OF_BONE[id]]).norm();
        // A NaN error fails the comparison and becomes infinity, which no later error replaces;
        // `std::max` would have dropped it.
        worst = error <= worst ? worst : std::isnan(error) ? INFINITY : error;
    }
    return worst;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
