#pragma once

#include "vitruvian/VitruvianSkeleton.h"

#include <map>
#include <string>

namespace qel::skeletonization::skeletonizer {

class AbstractSkeletonLoader {
public:
    virtual ~AbstractSkeletonLoader() = default;

    /// Replaces the bones of `skeleton` by those of the file, in their bind pose.
    virtual bool load(VitruvianSkeleton* skeleton) = 0;
    virtual void setFileName(const std::string& path) = 0;
};

struct BoneDescription {
    int id = 0;
    std::string name;
    std::string parentName; ///< Empty for the root.
    std::vector<std::string> childNames;
    float angle = 0; ///< Radians about `axis`, which should have unit length.
    Eigen::Vector3f axis;
    Eigen::Vector3f position; ///< Millimetres, in the parent's frame.
};

/// Throws `std::runtime_error`, naming the file, unless its bones are numbered from 0 and form one
/// tree in which every parent has a lower id than its children.
class XMLSkeletonLoader final : public AbstractSkeletonLoader {
public:
    bool load(VitruvianSkeleton* skeleton) override;
    void setFileName(const std::string& path) override { _fileName = path; }

    void readFile(const std::string& path);

private:
    std::map<std::string, BoneDescription> _descriptions; ///< By name.
    std::string _fileName;
};

} // namespace qel::skeletonization::skeletonizer
