#pragma once

#include "poseoptimization/model/Bone.h"
#include "poseoptimization/model/BoneId.h"

#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The tree of bones that is fitted to one user, and that carries their pose from frame to frame.
/// A `SkeletonLoader` fills it.
class Skeleton {
public:
    /// The height, in millimetres, that a model has after `reset`.
    static constexpr float DEFAULT_HEIGHT = 1770;

    Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    /// Replaces the bones by `count` new ones, to be linked and then sealed with `init`.
    void resize(size_t count);
    /// Takes the bones' present rotations for those of the rest pose.
    void init();
    /// Back to the rest pose, with the root at the origin.
    void reset();
    void updateTransforms() { _bones[ROOT].updateTransforms(); }

    size_t getBoneCount() const { return _bones.size(); }
    /// A bone's index is its id.
    Bone* getBone(size_t index) { return &_bones[index]; }
    const Bone* getBone(size_t index) const { return &_bones[index]; }
    /// A bone and all its descendants.
    const std::vector<Bone*>& getSubtree(size_t index) const { return _subtrees[index]; }
    /// The bones that have children and so end in a joint, in the order of their ids.
    const std::vector<Bone*>& getInnerBones() const { return _innerBones; }

    float getHeight() const { return _height; }
    void setHeight(float height) { _height = height; }

    /// Whether the model has been put into its rest pose since it was last fitted.
    bool isInitialized() const { return _initialized; }
    void clearInitialized() { _initialized = false; }

    /// Whether the bones' scales have been set from outside since it was last fitted.
    bool isLengthsChanged() const { return _lengthsChanged; }
    void setLengthsChanged() { _lengthsChanged = true; }
    void clearLengthsChanged() { _lengthsChanged = false; }

private:
    std::vector<Bone> _bones;
    std::vector<Eigen::Matrix3d> _restRotations;
    std::vector<std::vector<Bone*>> _subtrees;
    std::vector<Bone*> _innerBones;
    bool _initialized = false;
    float _height = 0;
    bool _lengthsChanged = false;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
