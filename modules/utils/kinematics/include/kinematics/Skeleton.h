#pragma once

#include "kinematics/Bone.h"

#include <memory>
#include <vector>

namespace qel::utils::kinematics {

/// Owns the bones of one model: a tree under bone 0, indexed by id.
class Skeleton {
public:
    /// Every bone's rotation against its parent.
    using Pose = std::vector<Eigen::Quaternionf>;

    Bone* getBone(size_t id) const { return _bones[id].get(); }
    const std::vector<std::unique_ptr<Bone>>& getBones() const { return _bones; }
    size_t getBonesCount() const { return _bones.size(); }

    void clear() { _bones.clear(); }
    /// Replaces all bones by `count` new, unconnected ones.
    void resize(size_t count);

    Pose getPose() const;
    /// Puts back exactly what `getPose` gave.
    void setPose(const Pose& pose);

private:
    std::vector<std::unique_ptr<Bone>> _bones;
};

} // namespace qel::utils::kinematics
