#pragma once

#include "kinematics/FABRIKSkeleton.h"

#include <string>

namespace qel::utils::kinematics {

class XMLFABRIKSkeletonLoader {
public:
    explicit XMLFABRIKSkeletonLoader(std::string path) : _path(std::move(path)) {}

    /// For a file that is missing or damaged, says why on `std::clog`, leaves `model` as it is and
    /// returns false. The model need not be human.
    bool load(FABRIKSkeleton& model) const;

private:
    std::string _path;
};

} // namespace qel::utils::kinematics
