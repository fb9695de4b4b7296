/*
 * Fixes the numbering of the pose parameters: a position in the table is a full index, and its
 * entry gives the bone, the type and the default bounds. The entries of one bone must stay
 * together, because the parameterization keeps a single index range per bone, and a length scale
 * must come first among them, because it is looked up at the start of that range. Equal bounds,
 * such as 1 and 1, keep a parameter out of the solver's vector until they are widened. The two
 * type tests rest on the order of the `ParameterType` values.
 */
#pragma once

#include "poseoptimization/parameterization/SkeletonParameterization.h"

#include <limits>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// One degree of freedom of the model, with its default bounds.
struct EulerParameter {
    BoneId bone;
    ParameterType type;
    // An entry without bounds has infinite room, so it is selected unless its bone is locked.
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
};

// Angle bounds are in radians: 170 * DEGREE is about 2.967.
constexpr double DEGREE = CV_PI / 180;
// The model's offsets are in millimetres, so a translation bound of 5 stands for 5000 mm.
constexpr double MM_PER_TRANSLATION_UNIT = 1000;

/// By full index. The root's come first, so that their full indices equal their types.
inline constexpr EulerParameter EULER_PARAMETERS[] = {
    {ROOT, TRANSLATION_X, -5, 5},
    {ROOT, TRANSLATION_Y, -5, 5},
    {ROOT, TRANSLATION_Z, 0, 8},
    {ROOT, ROOT_SCALE, 1, 1},

    {CLAVICLE_A, LENGTH_SCALE, 1, 1},
    {UPPER_ARM_A, LENGTH_SCALE, 1, 1},
    {UPPER_ARM_A, FIRST_ANGLE},
    {UPPER_ARM_A, SECOND_ANGLE},
    {UPPER_ARM_A, THIRD_ANGLE},
    {FOREARM_A, LENGTH_SCALE, 1, 1},
    {FOREARM_A, SECOND_ANGLE, -170 * DEGREE, 1 * DEGREE},
    {PALM_A, LENGTH_SCALE, 1, 1},
    {PALM_A, SECOND_ANGLE},

    {CLAVICLE_B, LENGTH_SCALE, 1, 1},
    {UPPER_ARM_B, LENGTH_SCALE, 1, 1},
    {UPPER_ARM_B, FIRST_ANGLE},
    {UPPER_ARM_B, SECOND_ANGLE},
    {UPPER_ARM_B, THIRD_ANGLE},
    {FOREARM_B, LENGTH_SCALE, 1, 1},
    {FOREARM_B, SECOND_ANGLE, -1 * DEGREE, 170 * DEGREE},
    {PALM_B, LENGTH_SCALE, 1, 1},
    {PALM_B, SECOND_ANGLE},

    {UPPER_SPINE, LENGTH_SCALE, 1, 1},
    {UPPER_SPINE, FIRST_ANGLE},
    {UPPER_SPINE, SECOND_ANGLE},
    {UPPER_SPINE, THIRD_ANGLE},
    {NECK_BASE, LENGTH_SCALE, 1, 1},
    {NECK_BASE, FIRST_ANGLE, 0, 0},
    {NECK_BASE, SECOND_ANGLE, 0, 0},
    {NECK_BASE, THIRD_ANGLE, 0, 0},
    {SKULL, LENGTH_SCALE, 1, 1},

    {LOWER_SPINE, LENGTH_SCALE, 1, 1},
    {LOWER_SPINE, FIRST_ANGLE},
    {LOWER_SPINE, SECOND_ANGLE},
    {LOWER_SPINE, THIRD_ANGLE},

    {PELVIS_A, LENGTH_SCALE, 1, 1},
    {PELVIS_A, FIRST_ANGLE, 0, 20 * DEGREE},
    {PELVIS_A, SECOND_ANGLE, 0, 0},
    {THIGH_A, LENGTH_SCALE, 1, 1},
    {THIGH_A, FIRST_ANGLE, -90 * DEGREE, 90 * DEGREE},
    {THIGH_A, SECOND_ANGLE, -60 * DEGREE, 60 * DEGREE},
    {THIGH_A, THIRD_ANGLE, -90 * DEGREE, 90 * DEGREE},
    {SHIN_A, LENGTH_SCALE, 1, 1},
    {SHIN_A, THIRD_ANGLE, 5 * DEGREE, 175 * DEGREE},

    {PELVIS_B, LENGTH_SCALE, 1, 1},
    {PELVIS_B, FIRST_ANGLE, -20 * DEGREE, 0},
    {PELVIS_B, SECOND_ANGLE, 0, 0},
    {THIGH_B, LENGTH_SCALE, 1, 1},
    {THIGH_B, FIRST_ANGLE, -90 * DEGREE, 90 * DEGREE},
    {THIGH_B, SECOND_ANGLE, -60 * DEGREE, 60 * DEGREE},
    {THIGH_B, THIRD_ANGLE, -90 * DEGREE, 90 * DEGREE},
    {SHIN_B, LENGTH_SCALE, 1, 1},
    {SHIN_B, THIRD_ANGLE, 5 * DEGREE, 175 * DEGREE},
};

// Comes to 53; the full indices from here up to `PARAMETER_COUNT` have no entry to read.
constexpr int EULER_PARAMETER_COUNT = std::size(EULER_PARAMETERS);

constexpr bool isTranslation(ParameterType type)
{
    return type <= TRANSLATION_Z;
}

constexpr bool isAngle(ParameterType type)
{
    return type >= FIRST_ANGLE;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
