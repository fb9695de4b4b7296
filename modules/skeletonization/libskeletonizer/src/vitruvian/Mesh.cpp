/*
 * Ties each model vertex to one bone and copies out matched vertices together with their bones.
 */
#include "vitruvian/Mesh.h"

namespace qel::skeletonization::skeletonizer {

// Keeps only a vertex's first bone, and relies on vertices arriving in ascending order: after 0
// and 1, another bone for 1 is ignored.
void Mesh::addBoneAssignment(int vertex, int bone)
{
    if (static_cast<size_t>(vertex) >= vertexBones.size())
        vertexBones.push_back(bone);
}

void Mesh::computeOffsets()
{
    for (size_t i = 0; i < vertexBones.size(); ++i)
        vertices[i].offset = vertices[i].position - skeleton->bones[vertexBones[i]].globalPosition;
}

Mesh Mesh::subMesh(const VitruvianMatchTable& matches) const
{
    Mesh part;
    part.skeleton = skeleton;
    part.vertices.reserve(matches.modelIndices.size());
    part.vertexBones.reserve(matches.modelIndices.size());
    for (const size_t index : matches.modelIndices) {
        part.vertices.push_back(vertices[index]);
        part.vertexBones.push_back(vertexBones[index]);
    }
    return part;
}

} // namespace qel::skeletonization::skeletonizer
