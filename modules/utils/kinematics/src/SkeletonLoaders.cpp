/*
 * Builds a skeleton from an XML model and an optional file of joint limits. The constructors read
 * and check the files, and load then carries the results over to the bones, so a damaged model
 * throws before any skeleton is touched. Accepted ids run from 0 to n - 1 with bone 0 as the root
 * of a single tree, and load relies on this when it uses an id as an index. Limits are applied
 * last, once the rest rotations are set.
 */
#include "kinematics/SkeletonLoaders.h"

#include "ModelValues.h"
#include "io/Text.h"

#include <set>

namespace qel::utils::kinematics {
namespace {

using io::XmlNode;
using Descriptions = std::map<std::string, BoneDescription>;

/// Posing recurses once per level of the tree.
constexpr size_t MOST_BONES = 256;

BoneLimits::Axis readAxisLimit(const XmlNode& axis)
{
    return {axis.get<bool>("enable"), readReal(axis, "min"), readReal(axis, "max")};
}

Descriptions readBones(const XmlNode& list)
{
    Descriptions bones;
    for (const XmlNode& bone : list.children("bone")) {
        const XmlNode rotation = bone.child("rotation");
        bones.emplace(bone.get<std::string>("name"),
                      BoneDescription{bone.get<int>("id"),
                                      {},
                                      {},
                                      readReal(rotation, "angle"),
                                      readPoint(rotation.child("axis")),
                                      readPoint(bone.child("position"))});
    }
    if (bones.empty() || bones.size() > MOST_BONES)
        list.reject({}, "must hold 1 to " + std::to_string(MOST_BONES) + " bones");

    std::set<int> ids;
    for (const auto& [name, bone] : bones) {
        // The cast turns a negative id into a huge number, so one comparison covers both ends.
        // Distinct ids below the count leave no gap: three bones can only have 0, 1 and 2.
        if (static_cast<size_t>(bone.id) >= bones.size() || !ids.insert(bone.id).second)
            list.reject({}, "gives \"" + name + "\" an \"id\" that is taken or out of range");
    }
    return bones;
}

// The recursion ends only because readHierarchy gives a bone one parent at most and the root none.
// Started inside a ring, it would never return.
size_t sizeOfSubtree(const Descriptions& bones, const BoneDescription& root)
{
    size_t size = 1;
    for (const std::string& child : root.children)
        size += sizeOfSubtree(bones, bones.at(child));
    return size;
}

void readHierarchy(const XmlNode& list, Descriptions& bones)
{
    // Bone 0 counts as placed from the start, so an entry that gives it a parent is refused in the
    // same way as a second parent.
    std::set<int> placed{0};
    for (const XmlNode& entry : list.children("boneparent")) {
        const auto named = [&](const std::string& attribute) -> Descriptions::value_type& {
            const auto bone = bones.find(entry.get<std::string>(attribute));
            if (bone == bones.end())
                entry.reject(attribute, "names no bone");
            return *bone;
        };
        auto& [childName, child] = named("bone");
        auto& [parentName, parent] = named("parent");
        if (!placed.insert(child.id).second)
            entry.reject("bone", "is the root, or has a parent already");
        child.parent = parentName;
        parent.children.push_back(childName);
    }

    // With one parent at most for each bone, a cycle is simply out of the root's reach.
    for (const auto& [name, bone] : bones) {
        if (bone.id == 0 && sizeOfSubtree(bones, bone) != bones.size())
            list.reject({}, "is not one tree under bone 0");
    }
}

} // namespace

SkeletonLimitsLoader::SkeletonLimitsLoader(std::string limitsFile) : _path(std::move(limitsFile))
{
    readFile();
}

void SkeletonLimitsLoader::readFile()
{
    // The limits are optional: if no text comes back, _limits stays empty and load changes
    // nothing. A file that is there has to parse.
    const std::optional<std::string> text = io::readFile(_path);
    if (!text)
        return;
    const XmlNode root = XmlNode::parse(*text, _path).child("SkeletonLimits");
    for (const XmlNode& bone : root.children("bone")) {
        _limits.push_back({bone.get<int>("id"), readAxisLimit(bone.child("x")),
                           readAxisLimit(bone.child("y")), readAxisLimit(bone.child("z"))});
    }
}

bool SkeletonLimitsLoader::load(Skeleton* skeleton)
{
    for (const auto& [id, x, y, z] : _limits) {
        if (static_cast<size_t>(id) >= skeleton->getBonesCount())
            throw std::runtime_error(_path + ": no bone has the \"id\" " + std::to_string(id));
        Bone& bone = *skeleton->getBone(id);
        bone.setLimitEnabledX(x.enable);
        bone.setLimitEnabledY(y.enable);
        bone.setLimitEnabledZ(z.enable);
        bone.setMinX(toRadians(x.min));
        bone.setMaxX(toRadians(x.max));
        bone.setMinY(toRadians(y.min));
        bone.setMaxY(toRadians(y.max));
        bone.setMinZ(toRadians(z.min));
        bone.setMaxZ(toRadians(z.max));
    }
    return true;
}

XMLSkeletonLoader::XMLSkeletonLoader(const std::string& skeletonFile,
                                     const std::string& limitsBoneFile)
    : _limitsLoader(limitsBoneFile)
{
    readFile(skeletonFile);
}

void XMLSkeletonLoader::readFile(const std::string& path)
{
    _path = path;
    const std::optional<XmlNode> document = XmlNode::tryLoad(path);
    if (!document)
        return;
    const XmlNode root = document->child("skeleton");
    Descriptions bones = readBones(root.child("bones"));
    readHierarchy(root.child("bonehierarchy"), bones);
    // Stored only once the hierarchy has passed, as readHierarchy may throw.
    _descriptions = std::move(bones);
}

bool XMLSkeletonLoader::load(Skeleton* skeleton)
{
    // Without a model this still empties the skeleton before load returns false.
    skeleton->resize(_descriptions.size());
    if (_descriptions.empty())
        return false;

    const auto boneNamed = [&](const std::string& name) {
        return skeleton->getBone(_descriptions.at(name).id);
    };
    for (const auto& [name, description] : _descriptions) {
        Bone& bone = *boneNamed(name);
        bone.setId(description.id);
        if (description.id != 0)
            bone.setParent(boneNamed(description.parent));
        for (const std::string& child : description.children)
            bone.addChild(boneNamed(child));
        bone.setTranslation(description.position);
        // A turn about a unit axis is the quaternion made of the cosine of half the angle and the
        // axis times its sine. The angle is used as radians, while the limits are converted from
        // degrees: pi / 2 about z gives (0.707, 0, 0, 0.707).
        const cv::Point3f axis = description.axis * std::sin(description.angle / 2);
        bone.setRotation(std::cos(description.angle / 2), axis.x, axis.y, axis.z);
    }

    // This needs a loop of its own: a global rotation depends on the ancestors, and the loop above
    // runs in the order of names, not from parent to child.
    for (const auto& bone : skeleton->getBones()) {
        bone->setInverseRestRotation(bone->getGlobalRotation().inverse());
        bone->setRestRotation(bone->getRotation());
    }
    return _limitsLoader.load(skeleton);
}

} // namespace qel::utils::kinematics
