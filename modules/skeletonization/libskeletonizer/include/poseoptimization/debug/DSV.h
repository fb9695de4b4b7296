#pragma once

#include "ni/CoordConverter.h"
#include "poseoptimization/debug/Scene3D.h"

#include <array>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// A debug view: the scene that a component draws into, and the switches that tell it what to draw.
struct DSV {
    Scene3D scene;
    int mode = 1;
    double focalX = utils::ni::REFERENCE_FOCAL_LENGTH; ///< Of the depth camera, in pixels.
    double focalY = utils::ni::REFERENCE_FOCAL_LENGTH;
    bool enabled = true;
    std::array<bool, 3> flags{};
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
