#pragma once

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <vector>

namespace qel::skeletonization::skeletonizer {

/// Red, green and blue. As a code it names a point of the model's surface.
using ColourCode = std::array<uint8_t, 3>;

/// Lengths are millimetres in the model frame (see `Bone`).
struct MeshVertex {
    int index = 0; ///< In the mesh that it was first part of.
    ColourCode colour{};
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    /// From its bone's origin in the bind pose; the position, for a vertex without a bone.
    Eigen::Vector3d offset = Eigen::Vector3d::Zero();
    Eigen::Vector3f normal = Eigen::Vector3f::Zero(); ///< Zero for an observed point.
};

struct BasicMesh {
    const Eigen::Vector3d& getPoint(size_t vertex) const { return vertices[vertex].offset; }

    std::vector<MeshVertex> vertices;
};

} // namespace qel::skeletonization::skeletonizer
