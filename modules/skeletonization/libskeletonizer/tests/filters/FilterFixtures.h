/*
 * Supplies the joints, skeleton records and configured filters that the filter and orientation
 * tests build on. Scene figures give the starting joints, helpers return copies with other
 * proportions, added noise or a lost joint, and feed runs them through a filter. Filter and record
 * belong to the caller, so successive calls to feed form one sequence of frames. A joint without
 * positive depth gets zero confidence there.
 */
#pragma once

#include "filters/FABRIKFilter.h"
#include "filters/KinematicSkeletonFilter.h"
#include "kinematics/Points.h"
#include "kinematics/SkeletonLoaders.h"
#include "kinematics/XMLFABRIKSkeletonLoader.h"
#include "scene/Scene.h"
#include "testing/Files.h"

#include <gtest/gtest.h>

namespace qel::skeletonization::skeletonizer {

using utils::kinematics::distance;

inline Joints jointsOf(const scene::Person& person)
{
    return scene::figureOf(person, scene::Camera()).joints;
}

/// Someone who walks towards the camera at an angle, at about 1 m/s.
inline Joints walkingJoints(int frame)
{
    return jointsOf(scene::walker({-500, 4000}, 20, 32.0f * frame));
}

/// The lengths of a body's segments, as shares of its height.
struct Proportions {
    float abdomen, chest, neck, head, clavicle, upperArm, forearm, palm, hip, thigh, shin;
};

/// The pose of `joints` on another body.
inline Joints reshaped(const Joints& joints, const Proportions& shares, float height)
{
    Joints result = joints;
    // Takes the direction from the input pose but starts at the parent's new position, so a parent
    // has to be attached before its children. A share of 0.23 at a height of 1620 puts the joint
    // 372.6 mm from its parent. WAIST is never attached: the body is resized about it.
    const auto attach = [&](int joint, int parent, float share) {
        result[joint] = result[parent] +
                        share * height * utils::kinematics::unit(joints[joint] - joints[parent]);
    };
    attach(TORSO, WAIST, shares.abdomen);
    attach(COLLAR_A, TORSO, shares.chest);
    attach(COLLAR_B, TORSO, shares.chest);
    attach(NECK, COLLAR_A, shares.neck);
    attach(HEAD, NECK, shares.head);
    for (const auto& [collar, hip] : {std::pair(COLLAR_A, HIP_A), std::pair(COLLAR_B, HIP_B)}) {
        // Relies on the enumerators running on from the collar along the arm, and from the hip
        // down the leg.
        int joint = collar;
        for (const float share : {shares.clavicle, shares.upperArm, shares.forearm, shares.palm}) {
            attach(joint + 1, joint, share);
            ++joint;
        }
        attach(hip, WAIST, shares.hip);
        attach(hip + 1, hip, shares.thigh);
        attach(hip + 2, hip + 1, shares.shin);
    }
    return result;
}

inline Joints jittered(Joints joints, double deviationMm, cv::RNG& rng)
{
    // A joint at the origin is moved as well and may gain depth, which feed would take for a seen
    // joint. Add the noise first, then take joints away.
    for (int joint = HEAD; joint < JOINT_COUNT; ++joint) {
        for (const auto axis : {&cv::Point3f::x, &cv::Point3f::y, &cv::Point3f::z})
            joints[joint].*axis += static_cast<float>(rng.gaussian(deviationMm));
    }
    return joints;
}

inline Joints without(Joints joints, Joint lost)
{
    joints[lost] = {};
    return joints;
}

inline Skeleton newRecord(int userId = 1)
{
    Skeleton record;
    record.reset();
    record.userId = userId;
    return record;
}

/// Filters one frame in which every joint with depth is confident.
inline const Joints& feed(AbstractSkeletonFilter& filter, Skeleton& record, const Joints& measured)
{
    for (int joint = 0; joint < JOINT_COUNT; ++joint)
        record.confidences[joint] = measured[joint].z > 0 ? 0.75f : 0;
    filter.filter(record, measured);
    // Refers to the record itself, so the next feed with this record changes what an earlier
    // result shows. Copy it to compare frames.
    return record.positions;
}

/// Fingertips and feet are in no model.
inline bool isModelled(int joint)
{
    return joint != NO_JOINT && joint != FINGERTIP_A && joint != FINGERTIP_B && joint != FOOT_A &&
           joint != FOOT_B;
}

inline std::unique_ptr<FABRIKFilter> sampleFABRIKFilter(bool palmsAlignment = false)
{
    utils::kinematics::FABRIKSkeleton model;
    utils::kinematics::XMLFABRIKSkeletonLoader(testing::dataDirectory() + "fabrik.xml").load(model);
    return std::make_unique<FABRIKFilter>(model, palmsAlignment);
}

inline KinematicFilterParameters sampleKinematicParameters()
{
    const std::string data = testing::dataDirectory();
    KinematicFilterParameters parameters;
    utils::kinematics::XMLSkeletonLoader(data + "kinematic_model.xml",
                                         data + "kinematic_limits.xml")
        .load(&parameters.skeleton);
    // Needs the bone count, so the skeleton has to be loaded first.
    parameters.binds = KinematicBinds::read(utils::io::XmlNode::load(data + "kinematic_binds.xml"),
                                            parameters.skeleton.getBonesCount());
    return parameters;
}

} // namespace qel::skeletonization::skeletonizer
