/*
 * Fills a skeleton with default bones and copies their rotations out and in as one pose, ordered
 * by bone index.
 */
#include "kinematics/Skeleton.h"

#include <cassert>

namespace qel::utils::kinematics {

void Skeleton::resize(size_t count)
{
    clear();
    while (_bones.size() < count)
        _bones.push_back(std::make_unique<Bone>());
}

Skeleton::Pose Skeleton::getPose() const
{
    Pose pose;
    pose.reserve(_bones.size());
    for (const auto& bone : _bones)
        pose.push_back(bone->getRotation());
    return pose;
}

void Skeleton::setPose(const Pose& pose)
{
    assert(pose.size() == _bones.size() && !pose.empty());
    for (size_t id = 0; id < _bones.size(); ++id)
        _bones[id]->_rotation = pose[id];
    // Rotations are written directly above, so one update from the first bone follows.
    _bones.front()->updateSubtree();
}

} // namespace qel::utils::kinematics
