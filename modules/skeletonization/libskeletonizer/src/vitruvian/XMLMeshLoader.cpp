/*
 * Loads a mesh from XML in two stages. The file is first read and checked into the loader's own
 * lists of vertices and bone assignments, and these are then added to the mesh. The skeleton of
 * the mesh must be loaded beforehand, since bone numbers are checked against it. The offsets are
 * computed last, when the assignments are in place.
 */
#include "vitruvian/XMLMeshLoader.h"

#include "io/Checks.h"
#include "io/Text.h"
#include "vitruvian/ModelXml.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer {
namespace {

using utils::io::XmlNode;

ColourCode readColour(const XmlNode& element)
{
    const auto text = element.get<std::string>("value");
    std::string_view rest = text;
    ColourCode colour;
    for (uint8_t& channel : colour) {
        const std::optional<float> value = utils::io::takeNumber<float>(rest);
        if (!value)
            element.reject("value", "must hold three numbers");
        // Clamping comes before the cast, because converting a float outside the range of the type
        // is undefined. 300 becomes 255, and 12.7 is cut to 12.
        channel = static_cast<uint8_t>(std::clamp(*value, 0.f, 255.f));
    }
    return colour;
}

std::vector<MeshVertex> readVertices(const XmlNode& buffer)
{
    std::vector<MeshVertex> vertices;
    for (const XmlNode& element : buffer.children("vertex")) {
        MeshVertex vertex;
        // Vertices are numbered by their order in the file, and the assignments refer to them by
        // that number.
        vertex.index = static_cast<int>(vertices.size());
        vertex.position = readXyz(element.child("position")).cast<double>();
        vertex.normal = readXyz(element.child("normal"));
        vertex.colour = readColour(element.child("colour_diffuse"));
        vertices.push_back(vertex);
    }
    return vertices;
}

std::vector<BoneAssignment> readAssignments(const XmlNode& list, size_t vertexCount)
{
    std::vector<BoneAssignment> assignments;
    size_t assignedCount = 0;
    for (const XmlNode& element : list.children("vertexboneassignment")) {
        const size_t vertex = utils::io::getIndex(element, "vertexindex", vertexCount);
        // A vertex may come up again for another bone, but none may be left out on the way: 0, 0,
        // 1, 2 passes, while 0, 2 is rejected for skipping vertex 1.
        if (vertex > assignedCount)
            element.reject("vertexindex", "skips vertex " + std::to_string(assignedCount));
        assignedCount = std::max(assignedCount, vertex + 1);
        assignments.push_back({static_cast<int>(vertex), element.get<int>("boneindex")});
    }
    // The loop cannot notice vertices missing at the end. With three vertices and assignments up
    // to vertex 1, the count is 2 and vertex 2 is reported.
    if (assignedCount < vertexCount)
        list.reject({}, "gives vertex " + std::to_string(assignedCount) + " no bone");
    return assignments;
}

} // namespace

template <typename MeshType>
void XMLMeshLoader<MeshType>::readFile(const std::string& path)
{
    const XmlNode root = loadModelXml(path, "mesh");
    _vertices = readVertices(root.child("sharedgeometry").child("vertexbuffer"));
    _assignments = readAssignments(root.child("boneassignments"), _vertices.size());
}

template <typename MeshType>
bool XMLMeshLoader<MeshType>::load(MeshType* mesh)
{
    readFile(_fileName);
    // The assignments count vertices from zero, so they fit only a mesh that held none before.
    mesh->vertices.insert(mesh->vertices.end(), _vertices.begin(), _vertices.end());
    for (const auto [vertex, bone] : _assignments) {
        // The cast turns a negative number into a huge one, so a single comparison rejects both
        // kinds of bad index.
        if (static_cast<size_t>(bone) >= mesh->skeleton->bones.size())
            throw std::runtime_error(_fileName + ": there is no bone " + std::to_string(bone));
        mesh->addBoneAssignment(vertex, bone);
    }
    mesh->computeOffsets();
    return true;
}

template class XMLMeshLoader<Mesh>;

} // namespace qel::skeletonization::skeletonizer
