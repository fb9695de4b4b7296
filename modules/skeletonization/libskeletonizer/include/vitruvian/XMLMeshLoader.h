#pragma once

#include "vitruvian/Mesh.h"

namespace qel::skeletonization::skeletonizer {

template <typename MeshType>
class AbstractMeshLoader {
public:
    virtual ~AbstractMeshLoader() = default;

    /// Fills the empty `mesh`, whose skeleton is loaded and in its bind pose.
    virtual bool load(MeshType* mesh) = 0;
    virtual void setFileName(const std::string& path) = 0;
};

struct BoneAssignment {
    int vertex;
    int bone;
};

/// Throws `std::runtime_error`, naming the file, unless it hangs every vertex, in their order, on a
/// bone of the skeleton.
template <typename MeshType>
class XMLMeshLoader final : public AbstractMeshLoader<MeshType> {
public:
    bool load(MeshType* mesh) override;
    void setFileName(const std::string& path) override { _fileName = path; }

    void readFile(const std::string& path);

private:
    std::string _fileName;
    std::vector<MeshVertex> _vertices;
    std::vector<BoneAssignment> _assignments;
};

} // namespace qel::skeletonization::skeletonizer
