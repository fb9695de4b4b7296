/*
 * Derives lookup lists from a linked set of bones and returns the bones to their rest pose.
 * `resize` makes blank bones, `init` builds the lists once ids, links and rest rotations are set,
 * and `reset` relies on the rotations that `init` saved.
 */
#include "poseoptimization/model/Skeleton.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

void appendSubtree(Bone& bone, std::vector<Bone*>& list)
{
    list.push_back(&bone);
    for (Bone* child : bone.getChildren())
        appendSubtree(*child, list);
}

} // namespace

void Skeleton::resize(size_t count)
{
    _bones.assign(count, Bone());
    _restRotations.clear();
    _subtrees.clear();
    _innerBones.clear();
}

void Skeleton::init()
{
    _restRotations.clear();
    _subtrees.assign(_bones.size(), {});
    _innerBones.clear();
    for (Bone& bone : _bones) {
        _restRotations.push_back(nearestRotation(bone.getLocalTransform().linear()));
        _subtrees[bone.getId()].push_back(&bone);
        // Each bone adds its whole subtree to the entry of its parent only. In a chain 0-1-2,
        // entry 0 gets bone 0 from itself, then 1 and 2 through bone 1, so nothing appears twice.
        if (bone.getParent())
            appendSubtree(bone, _subtrees[bone.getParent()->getId()]);
        if (bone.getChildCount() > 0)
            _innerBones.push_back(&bone);
    }
    _initialized = true;
    _lengthsChanged = false;
}

void Skeleton::reset()
{
    _bones[ROOT].setScale(1);
    _bones[ROOT].setOffset(0, 0, 0);
    _height = DEFAULT_HEIGHT;
    for (size_t id = 1; id < _bones.size(); ++id) {
        _bones[id].setLocalRotation(_restRotations[id]);
        // Also brings the length back to that of the reference offset, for a bone with children.
        _bones[id].setScale(1);
    }
    updateTransforms();
    _initialized = true;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
