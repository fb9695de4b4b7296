#pragma once

#include "vitruvian/VitruvianMatchTable.h"
#include "vitruvian/VitruvianSkeleton.h"

namespace qel::skeletonization::skeletonizer {

/// The model's surface. Each vertex moves rigidly with one bone.
struct Mesh : BasicMesh {
    /// Vertices must come in their order. The first assignment of each chooses its bone.
    void addBoneAssignment(int vertex, int bone);
    /// The skeleton must be in its bind pose.
    void computeOffsets();

    /// The model's side of the matched pairs, on the same skeleton.
    Mesh subMesh(const VitruvianMatchTable& matches) const;

    std::vector<int> vertexBones;
    VitruvianSkeleton* skeleton = nullptr; ///< Borrowed; set it before loading.
};

} // namespace qel::skeletonization::skeletonizer
