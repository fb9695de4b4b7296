#pragma once

#include "poseoptimization/model/Skeleton.h"

#include <map>
#include <string>
#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

class SkeletonLoader {
public:
    virtual ~SkeletonLoader() = default;

    /// Replaces the bones of `skeleton`, and leaves it in its rest pose.
    virtual void load(Skeleton& skeleton) = 0;
};

/// Builds models from a file like data/pose_model.xml, which it reads at the first `load`.
class XMLSkeletonLoader : public SkeletonLoader {
public:
    explicit XMLSkeletonLoader(std::string path) : _path(std::move(path)) {}

    /// Throws `std::runtime_error`, naming the file, unless that describes a tree of bones with
    /// the ids 0 to n - 1 and bone 0 at its root.
    void load(Skeleton& skeleton) override;

private:
    struct BoneRecord {
        int id = 0;
        float length = 0; ///< Millimetres.
        std::string name;
        std::string parent; ///< Bone 0 stands in for a name that no bone has.
        std::vector<std::string> children;
        float angle = 0; ///< Degrees of the rest rotation about `axis`.
        Eigen::Vector3f axis;
        Eigen::Vector3f direction;
    };

    void readFile(const std::string& path);
    bool isTree() const;
    bool walkEnds(const BoneRecord& from, size_t& stepsLeft) const;
    void buildBone(const BoneRecord& record, Skeleton& skeleton) const;
    [[noreturn]] void fail() const;

    std::string _path;
    bool _loaded = false;
    std::map<std::string, BoneRecord> _records; ///< By name.
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
