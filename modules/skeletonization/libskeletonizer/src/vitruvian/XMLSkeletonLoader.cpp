/*
 * Builds a bone hierarchy from XML. The bones are gathered by name, linked to their parents by
 * name, and then written into an array indexed by id, with pointers between its elements. The
 * checks on the way ensure that the ids run from 0 without gaps and that the links form one tree
 * under bone 0, which the recursive update relies on.
 */
#include "vitruvian/XMLSkeletonLoader.h"

#include "vitruvian/ModelXml.h"

namespace qel::skeletonization::skeletonizer {
namespace {

using utils::io::XmlNode;
using Descriptions = std::map<std::string, BoneDescription>;

/// The bones are walked recursively, which a long enough chain would not survive.
constexpr size_t MAX_BONES = 1000;

Descriptions readBones(const XmlNode& list)
{
    Descriptions bones;
    for (const XmlNode& element : list.children("bone")) {
        BoneDescription bone;
        bone.id = element.get<int>("id");
        bone.name = element.get<std::string>("name");
        bone.position = readXyz(element.child("position"));
        bone.angle = element.child("rotation").get<float>("angle");
        bone.axis = readXyz(element.child("rotation").child("axis"));
        // Of two bones with the same name only the first is kept, and the ids are then checked
        // against the reduced count.
        bones.emplace(bone.name, bone);
    }
    if (bones.empty() || bones.size() > MAX_BONES)
        list.reject({}, "must hold 1 to " + std::to_string(MAX_BONES) + " bones");

    std::vector<bool> isTaken(bones.size());
    for (const auto& [name, bone] : bones) {
        // Distinct ids below the count must be exactly 0 to count - 1, so load() can use them as
        // array indices. Of three bones, the ids 0, 1, 3 fail on the 3 and 0, 1, 1 on the repeated
        // 1. A negative id turns huge in the cast and fails too.
        if (static_cast<size_t>(bone.id) >= bones.size() || isTaken[bone.id])
            list.reject({}, "gives \"" + name + "\" an id that is out of range or repeated");
        isTaken[bone.id] = true;
    }
    return bones;
}

void readHierarchy(const XmlNode& list, Descriptions& bones)
{
    for (const XmlNode& link : list.children("boneparent")) {
        // Hands out references into the map, so the links made below are stored in the
        // descriptions themselves.
        const auto named = [&](const std::string& attribute) -> BoneDescription& {
            const auto entry = bones.find(link.get<std::string>(attribute));
            if (entry == bones.end())
                link.reject(attribute, "names no bone");
            return entry->second;
        };
        BoneDescription& child = named("bone");
        BoneDescription& parent = named("parent");
        // This rules out cycles: ids fall with each step towards the parent, as in 5, 2, 0, so the
        // walk has to end at bone 0.
        if (parent.id >= child.id)
            link.reject("parent", "must have a lower id than its child");
        if (!child.parentName.empty())
            link.reject("bone", "already has a parent");
        child.parentName = parent.name;
        parent.childNames.push_back(child.name);
    }
    for (const auto& [name, bone] : bones) {
        // Bone 0 is the root; it cannot have a parent, as no id is lower.
        if (bone.id != 0 && bone.parentName.empty())
            list.reject({}, "gives \"" + name + "\" no parent");
    }
}

} // namespace

void XMLSkeletonLoader::readFile(const std::string& path)
{
    const XmlNode root = loadModelXml(path, "skeleton");
    _descriptions = readBones(root.child("bones"));
    readHierarchy(root.child("bonehierarchy"), _descriptions);
}

bool XMLSkeletonLoader::load(VitruvianSkeleton* skeleton)
{
    readFile(_fileName);
    std::vector<Bone>& bones = skeleton->bones;
    // The array gets its full size at once, because parent and child pointers into it are taken
    // below and growing it later would leave them dangling. Assigning also discards the links of
    // an earlier load.
    bones.assign(_descriptions.size(), {});
    const auto named = [&](const std::string& name) { return &bones[_descriptions.at(name).id]; };

    for (const auto& [name, description] : _descriptions) {
        Bone& bone = bones[description.id];
        bone.id = description.id;
        bone.parent = bone.id == 0 ? nullptr : named(description.parentName);
        for (const std::string& child : description.childNames)
            bone.children.push_back(named(child));
        bone.localPosition = description.position.cast<double>();
        // Eigen takes the angle in radians and expects an axis of unit length, so the file has to
        // supply them that way.
        bone.localRotation = Eigen::AngleAxisd(description.angle, description.axis.cast<double>());
    }

    // The bind transforms are made from the global rotations, which this pass computes from the
    // local ones just set.
    skeleton->root().updateSubtree();
    for (Bone& bone : bones)
        bone.inverseBindTransform = Eigen::Affine3d(bone.globalRotation.inverse());
    // Once more, for the skinning transforms.
    skeleton->root().updateSubtree();
    return true;
}

} // namespace qel::skeletonization::skeletonizer
