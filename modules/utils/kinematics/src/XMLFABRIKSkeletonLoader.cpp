/*
 * Loads the bones, chains, connections and bone pairs of a FABRIK model from XML. load fills a
 * local model, beginning with the header, whose counts set the sizes that bound the ids in the
 * later sections. The readers throw on bad values, and load turns a runtime error into a logged
 * message and false. The caller's model is written only after everything has been read.
 */
#include "kinematics/XMLFABRIKSkeletonLoader.h"

#include "ModelValues.h"
#include "io/Checks.h"

#include <iostream>

namespace qel::utils::kinematics {
namespace {

using io::getIndex;
using io::XmlNode;

/// An unreachable target uses up all iterations, in every frame.
constexpr int MOST_ITERATIONS = 1000;

// getIndex excludes its upper bound, so one more is passed to let `most` itself through.
int getCount(const XmlNode& node, const std::string& attribute, int most)
{
    return getIndex(node, attribute, most + 1);
}

float getShare(const XmlNode& node, const std::string& attribute)
{
    const auto share = node.get<float>(attribute);
    if (share < 0 || share > 1)
        node.reject(attribute, "must lie between 0 and 1");
    return share;
}

void readHeader(const XmlNode& root, FABRIKSkeleton& model)
{
    const XmlNode height = root.child("height");
    model.setHeader({
        getCount(root.child("bones"), "count", bone::COUNT),
        getCount(root.child("bones_chains"), "count", bone::COUNT),
        getCount(root.child("bones_connections"), "count", FABRIKSkeleton::CONNECTION_COUNT),
        height.get<int>("min_height"),
        height.get<int>("max_height"),
        getShare(height, "bones_length_smoother"),
        getShare(height, "bones_connections_smoother"),
    });
}

void readBone(const XmlNode& node, FABRIKBone& bone)
{
    // The fallbacks stand in for missing attributes. The orientation has none, so all four of its
    // numbers must be given.
    bone.position = readPoint(node.child("position"), 0);
    const XmlNode orientation = node.child("orientation");
    const cv::Point3f imaginary = readPoint(orientation);
    bone.orientation = {readReal(orientation, "w"), imaginary.x, imaginary.y, imaginary.z};
    bone.direction = readPoint(node.child("direction"), 0);
    bone.limitDirection = readPoint(node.child("limit_direction"), 0);
    bone.axisRotate = readPoint(node.child("axis_rotate"), 0);
    bone.limitAxisRotate = readPoint(node.child("limit_axis_rotate"), 0);
    bone.length = readReal(node.child("length"), "value", 0);
    bone.angleThreshold = toRadians(readReal(node.child("angle_threshold"), "value", 0));
    bone.internalCone = node.child("internal_cone").get("value", true);

    const XmlNode cone = node.child("rotation_limit_angles");
    // The attributes count from 1 and the array from 0. The default of 89 degrees becomes about
    // 1.5533 radians.
    for (size_t i = 0; i < bone.rotationLimitAngles.size(); ++i)
        bone.rotationLimitAngles[i] =
            toRadians(readReal(cone, "theta" + std::to_string(i + 1), 89));
    const XmlNode twist = node.child("rotate_around_direction");
    bone.minAngle = toRadians(readReal(twist, "min_angle", -180));
    bone.maxAngle = toRadians(readReal(twist, "max_angle", 180));
}

void readBones(const XmlNode& root, FABRIKSkeleton& model)
{
    // The id picks the slot, so bones may come in any order, and a repeated id overwrites the
    // values read before.
    for (const XmlNode& node : root.child("bones").children("bone"))
        readBone(node, model.bones[getIndex(node, "id", model.bones.size())]);
}

/// Whether the links of some bone, up or down, never come to an end.
bool hasCycle(const std::vector<FABRIKBone>& bones)
{
    // Without a ring a walk visits n bones at most, so n steps are enough to reach null: in a line
    // of three, the walk down from the first goes to the second, the third and then null. A
    // pointer that still holds a bone after that is going round.
    for (const FABRIKBone& start : bones) {
        const FABRIKBone *up = &start, *down = &start;
        for (size_t step = 0; step < bones.size(); ++step) {
            up = up ? up->parent : nullptr;
            down = down && !down->children.empty() ? down->children.front() : nullptr;
        }
        if (up || down)
            return true;
    }
    return false;
}

void readChains(const XmlNode& root, FABRIKSkeleton& model)
{
    const XmlNode list = root.child("bones_chains");
    for (const XmlNode& node : list.children("chain")) {
        FABRIKChain& chain = model.chains[getIndex(node, "id", model.chains.size())];
        chain.subBase = node.get<int>("sub_base");
        chain.maxIterCount = getCount(node, "max_iter_count", MOST_ITERATIONS);
        // This needs no upper limit, as the solver only compares it with an iteration number that
        // stays below the maximum. With zero or less the measurements never pull.
        chain.stopIterCount = node.get<int>("stop_iter_count");
        for (const XmlNode& link : node.children("bone"))
            chain.bones.push_back(getIndex(link, "id", model.bones.size()));
    }
    // Linking waits until all chains are read, and the search for a circle follows the links, so
    // it has to come after.
    model.linkChains();
    if (hasCycle(model.bones))
        list.reject({}, "links bones in a circle");
}

FABRIKConnection readEnds(const XmlNode& node, const FABRIKSkeleton& model)
{
    return {getIndex(node, "first", model.bones.size()),
            getIndex(node, "second", model.bones.size())};
}

void readConnections(const XmlNode& root, FABRIKSkeleton& model)
{
    for (const XmlNode& node : root.child("bones_connections").children("connection")) {
        const int id = getIndex(node, "id", model.connections.size());
        model.connections[id] = readEnds(node, model);
        model.connectionLengths[id] = static_cast<float>(node.get<int>("length"));
    }
}

void readPairs(const XmlNode& root, FABRIKSkeleton& model)
{
    for (const XmlNode& node : root.child("bones_pairs").children("bones_pair"))
        model.bonePairs.push_back(readEnds(node, model));
}

// Pairs a reader with the message to log if it throws.
struct Section {
    void (*read)(const XmlNode& root, FABRIKSkeleton& model);
    const char* failure;
};

constexpr Section SECTIONS[] = {
    {readBones, "Can not load bones"},
    {readChains, "Can not load chains"},
    {readConnections, "Can not load connections"},
    {readPairs, "Can not load bones pairs"},
};

} // namespace

bool XMLFABRIKSkeletonLoader::load(FABRIKSkeleton& model) const
{
    // This first message covers the file itself and the header. The loop replaces it before each
    // section is read, so the log tells how far loading got.
    std::string failure = "Not load skeleton file: " + _path;
    try {
        const XmlNode root = XmlNode::load(_path).child("skeleton");
        FABRIKSkeleton loaded;
        readHeader(root, loaded);
        for (const Section& section : SECTIONS) {
            failure = section.failure;
            section.read(root, loaded);
        }
        loaded.copyTo(model);
        return true;
    } catch (const std::runtime_error& error) {
        std::clog << failure << '\n' << error.what() << std::endl;
        return false;
    }
}

} // namespace qel::utils::kinematics
