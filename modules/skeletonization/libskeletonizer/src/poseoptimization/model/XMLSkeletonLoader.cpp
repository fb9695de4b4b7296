/*
 * Turns an XML description of a skeleton into linked bones in their rest pose. The first `load`
 * reads the file into records by name and checks that they form a tree; later calls build from
 * those records without touching the file. Building links the bones, computes the global
 * transforms, checks their size and stores the rest pose, in that order, as each step reads what
 * the one before it left. A failed check ends in an exception.
 */
#include "poseoptimization/model/XMLSkeletonLoader.h"

#include "io/Xml.h"

#include <stdexcept>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using utils::io::XmlNode;

/// What the bones of a file measure as a person.
constexpr float FILE_HEIGHT_MM = 1760;

// Far beyond any body. They bound the time, the memory and the numbers that a file can ask for.
constexpr size_t MAX_BONES = 256;
constexpr double MAX_REACH_MM = 1e6;

Eigen::Vector3f readVector(const XmlNode& element)
{
    return {element.get<float>("x"), element.get<float>("y"), element.get<float>("z")};
}

bool isWithinReach(const Bone& bone)
{
    // A comparison with NaN is false, so this turns down NaN and infinite entries too.
    return (bone.getGlobalTransform().matrix().array().abs() < MAX_REACH_MM).all();
}

} // namespace

void XMLSkeletonLoader::load(Skeleton& skeleton)
{
    if (!_loaded)
        readFile(_path);

    // All bones must exist before the first is built, because they link to each other by pointer
    // and a later resize would break those links.
    skeleton.resize(_records.size());
    for (const auto& [name, record] : _records)
        buildBone(record, skeleton);
    skeleton.updateTransforms();

    for (size_t id = 0; id < skeleton.getBoneCount(); ++id) {
        if (!isWithinReach(*skeleton.getBone(id)))
            fail();
        // Reads the global transform, and so has to follow updateTransforms.
        skeleton.getBone(id)->storeRest();
    }
    skeleton.init();
    skeleton.setHeight(FILE_HEIGHT_MM);
}

void XMLSkeletonLoader::readFile(const std::string& path)
{
    const std::optional<XmlNode> document = XmlNode::tryLoad(path);
    if (!document)
        fail();
    const XmlNode model = document->child("skeleton");

    _records.clear();
    for (const XmlNode& bone : model.child("bones").children("bone")) {
        BoneRecord record;
        record.name = bone.get<std::string>("name");
        record.id = bone.get<int>("id");
        record.length = bone.get<float>("length");
        record.angle = bone.child("rotation").get<float>("angle");
        record.axis = readVector(bone.child("rotation").child("axis"));
        record.direction = readVector(bone.child("direction"));
        // When two bones share a name, `emplace` keeps the first.
        _records.emplace(record.name, record);
    }

    // A second walk over the file, so that a link may name bones in any order.
    for (const XmlNode& link : model.child("hierarchy").children("boneparent")) {
        const auto child = _records.find(link.get<std::string>("bone"));
        if (child == _records.end())
            link.reject("bone", "names no bone");
        child->second.parent = link.get<std::string>("parent");
        if (const auto parent = _records.find(child->second.parent); parent != _records.end())
            parent->second.children.push_back(child->first);
    }

    if (!isTree())
        fail();
    _loaded = true;
}

bool XMLSkeletonLoader::isTree() const
{
    if (_records.empty() || _records.size() > MAX_BONES)
        return false;

    std::vector<bool> isTaken(_records.size());
    for (const auto& [name, record] : _records) {
        // A negative id becomes a huge number and fails the range test below. As no id may occur
        // twice, n records that pass have exactly the ids 0 to n - 1.
        const auto id = static_cast<size_t>(record.id);
        size_t stepsLeft = MAX_BONES;
        if (id >= isTaken.size() || isTaken[id] || !walkEnds(record, stepsLeft))
            return false;
        isTaken[id] = true;
    }
    return true;
}

/// Whether a walk through everything below a bone is over in time and never comes to the root.
bool XMLSkeletonLoader::walkEnds(const BoneRecord& from, size_t& stepsLeft) const
{
    for (const std::string& name : from.children) {
        const BoneRecord& child = _records.at(name);
        // All branches share one budget, which a loop uses up. The largest tree allowed has 255
        // bones below its root, which leaves 1 of the 256 steps. The budget also limits how deep
        // the recursion goes.
        if (child.id == ROOT || --stepsLeft == 0 || !walkEnds(child, stepsLeft))
            return false;
    }
    return true;
}

void XMLSkeletonLoader::buildBone(const BoneRecord& record, Skeleton& skeleton) const
{
    Bone& bone = *skeleton.getBone(record.id);
    bone.setId(record.id);
    if (record.id != ROOT) {
        const auto parent = _records.find(record.parent);
        bone.setParent(skeleton.getBone(parent == _records.end() ? ROOT : parent->second.id));
    }
    for (const std::string& child : record.children)
        bone.addChild(skeleton.getBone(_records.at(child).id));

    bone.setLocalRotation(rotationAbout(record.axis.cast<double>(), record.angle * (CV_PI / 180)));
    bone.setDirection(record.direction.cast<double>());
    // Has to come after the children and the direction are set, because setLength places the
    // children at direction times length.
    bone.setLength(record.length);
}

void XMLSkeletonLoader::fail() const
{
    throw std::runtime_error("Not load skeleton from file: " + _path);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
