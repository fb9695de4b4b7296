#pragma once

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The bones that every model file must begin with. A bone stands at the joint where it starts and
/// reaches to its first child; the bones called END only mark where a chain stops.
enum BoneId : int {
    ROOT,        ///< At the torso joint.
    CLAVICLE_A,  ///< Collar to shoulder.
    UPPER_ARM_A, ///< Shoulder to elbow.
    FOREARM_A,   ///< Elbow to wrist.
    PALM_A,      ///< Wrist to hand.
    ARM_END_A,
    CLAVICLE_B,
    UPPER_ARM_B,
    FOREARM_B,
    PALM_B,
    ARM_END_B,
    UPPER_SPINE, ///< Torso to collar.
    NECK_BASE,   ///< Collar to neck.
    SKULL,       ///< Neck to head.
    HEAD_END,
    LOWER_SPINE, ///< Torso to waist.
    PELVIS_A,    ///< Waist to hip.
    THIGH_A,     ///< Hip to knee.
    SHIN_A,      ///< Knee to ankle.
    LEG_END_A,
    PELVIS_B,
    THIGH_B,
    SHIN_B,
    LEG_END_B,
    MODEL_BONE_COUNT
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
