/*
 * Turns the leaves of a trained tree into points on the surface of a model person and writes them
 * as mesh, colour code, match and prior files for a model fit. `vitruvianWriter` reads the
 * skeleton once and returns a consumer for a tree. For each leaf, `vertexOf` picks the model bone
 * that carries the most samples, moves those samples into the bind pose and keeps their mode if
 * enough of them agree. `writeSurface` then numbers the vertices in leaf order, and this number
 * ties codes, matches and mesh together.
 */
#include "sample/VitruvianFiles.h"

#include "BinaryWriter.h"
#include "Parallel.h"
#include "bodyclassifier/RegressionStatistics.h"
#include "io/Checks.h"
#include "io/Xml.h"
#include "sample/Votes.h"

#include <Eigen/Geometry>

#include <map>
#include <sstream>

namespace qel::sample {
namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;
using skeletonization::skeletonizer::LeafJointVote;
using utils::io::XmlNode;

/// What a bone of the model stands for in a rendered person.
struct Counterpart {
    Joint origin;
    Joint tip; ///< Of a limb; a bone without one turns as the first of `flesh` does.
    // Unused places hold `Bone::NONE`, whose value is 0.
    std::array<Bone, 5> flesh;
};

/// By the model's ids. The root only holds the trunk together.
constexpr std::array<Counterpart, 12> COUNTERPARTS{{
    {Joint::NO_JOINT, Joint::NO_JOINT, {}},
    {Joint::WAIST, Joint::NO_JOINT, {Bone::PELVIS}},
    {Joint::HIP_A, Joint::KNEE_A, {Bone::THIGH_A}},
    {Joint::KNEE_A, Joint::ANKLE_A, {Bone::SHIN_A, Bone::FOOT_A}},
    {Joint::HIP_B, Joint::KNEE_B, {Bone::THIGH_B}},
    {Joint::KNEE_B, Joint::ANKLE_B, {Bone::SHIN_B, Bone::FOOT_B}},
    {Joint::TORSO,
     Joint::NO_JOINT,
     {Bone::CHEST, Bone::ABDOMEN, Bone::NECK, Bone::CLAVICLE_A, Bone::CLAVICLE_B}},
    {Joint::NECK, Joint::NO_JOINT, {Bone::HEAD}},
    {Joint::SHOULDER_A, Joint::ELBOW_A, {Bone::UPPER_ARM_A}},
    {Joint::ELBOW_A, Joint::WRIST_A, {Bone::FOREARM_A, Bone::HAND_A}},
    {Joint::SHOULDER_B, Joint::ELBOW_B, {Bone::UPPER_ARM_B}},
    {Joint::ELBOW_B, Joint::WRIST_B, {Bone::FOREARM_B, Bone::HAND_B}},
}};
constexpr size_t ROOT = 0;

/// The model's bone that carries a part of the body; the root for leaked background.
size_t carrierOf(Bone part)
{
    const auto carries = [&](const Counterpart& bone) {
        return std::count(bone.flesh.begin(), bone.flesh.end(), part) > 0;
    };
    // The padding makes `NONE` match the root and other entries alike; the first match wins, so
    // the root has to stay in front. A part listed nowhere would give 12, one past the last bone.
    return std::find_if(COUNTERPARTS.begin(), COUNTERPARTS.end(), carries) - COUNTERPARTS.begin();
}

/// In the bind pose, and like everything here in the model's frame: the camera's with z negated.
struct ModelBone {
    size_t parent = ROOT;
    Quaternionf localRotation = Quaternionf::Identity();
    Eigen::Isometry3f global = Eigen::Isometry3f::Identity();
};
using Model = std::array<ModelBone, COUNTERPARTS.size()>;

Model readModel(const std::string& path)
{
    const auto xyz = [](const XmlNode& node) {
        return Vector3f(node.get<float>("x"), node.get<float>("y"), node.get<float>("z"));
    };
    const XmlNode root = XmlNode::load(path).child("skeleton");
    Model model;
    std::map<std::string, size_t> ids;
    for (const XmlNode& bone : root.child("bones").children("bone")) {
        const size_t id = utils::io::getIndex(bone, "id", model.size());
        const XmlNode rotation = bone.child("rotation");
        ids[bone.get<std::string>("name")] = id;
        model[id].localRotation =
            Eigen::AngleAxisf(rotation.get<float>("angle"), xyz(rotation.child("axis")));
        // Still relative to the parent: a point p goes to position + rotation * p.
        model[id].global.translate(xyz(bone.child("position"))).rotate(model[id].localRotation);
    }
    // Links refer to bones by name, so all the ids must be known first. A bone without a link
    // keeps the root as its parent.
    for (const XmlNode& link : root.child("bonehierarchy").children("boneparent"))
        model[ids.at(link.get<std::string>("bone"))].parent =
            ids.at(link.get<std::string>("parent"));
    // A parent needs a smaller id than its child, because its transform must be complete before
    // the child multiplies it in.
    for (size_t id = ROOT + 1; id < model.size(); ++id)
        model[id].global = model[model[id].parent].global * model[id].global;
    return model;
}

Vector3f inModelFrame(const cv::Point3f& point)
{
    return {point.x, point.y, -point.z};
}

/// How a bone must be turned to lie on `truth`. A limb gets there by the shortest swing: its twist
/// hardly shows in a depth image, so the fit never finds it either.
Quaternionf rotationOnto(const scene::Figure& truth, const Model& model, size_t id)
{
    const Counterpart& bone = COUNTERPARTS[id];
    if (bone.tip == Joint::NO_JOINT) {
        const Eigen::DiagonalMatrix<float, 3> flip(1, 1, -1);
        // OpenCV stores matrices by rows, Eigen by default by columns. Without `RowMajor` this
        // would read the transpose, which is the inverse rotation.
        const Eigen::Matrix<float, 3, 3, Eigen::RowMajor> inCamera(
            truth.bone(bone.flesh[0]).rotation.val);
        // Flipping on both sides keeps the determinant at 1; a single flip would give a
        // reflection, which no quaternion can hold. If the true rotation is the identity, the bone
        // keeps its bind orientation.
        return Quaternionf(flip * inCamera * flip) * Quaternionf(model[id].global.linear());
    }
    // The limb's orientation if only its ancestors had turned. The recursion climbs from limb to
    // limb and ends at the first ancestor without a tip.
    const Quaternionf carried =
        rotationOnto(truth, model, model[id].parent) * model[id].localRotation;
    const Vector3f along = inModelFrame(truth.joints[bone.tip] - truth.joints[bone.origin]);
    // A limb's own y axis points from its origin to its tip. The swing is expressed in the model's
    // frame, so it multiplies from the left.
    return Quaternionf::FromTwoVectors(carried * Vector3f::UnitY(), along).normalized() * carried;
}

/// Where a sample would lie if its person had the model's size and stood in the bind pose.
cv::Point3f inBindPose(const Sample& sample, const TrainingImage& image, const Model& model)
{
    const size_t id = carrierOf(sample.bone);
    // At a scale of 1.25, a sample 100 mm from the joint moves to 80 mm. The root has no joint to
    // measure from, so background samples must not get here.
    const Vector3f offset =
        inModelFrame(sample.point - image.truth.joints[COUNTERPARTS[id].origin]) / image.scale;
    // The conjugate of a unit quaternion is its inverse. It brings the offset into the bone's own
    // coordinates, from which `global` places it in the bind pose.
    const Vector3f point =
        model[id].global * (rotationOnto(image.truth, model, id).conjugate() * offset);
    return {point.x(), point.y(), point.z()};
}

struct Vertex {
    cv::Point3f position;
    size_t bone;
};

std::optional<Vertex> vertexOf(const Leaf& leaf, const std::vector<TrainingImage>& images,
                               const Model& model, const Settings& settings)
{
    std::array<int, COUNTERPARTS.size()> counts{};
    for (const Sample* sample : leaf)
        ++counts[carrierOf(sample->bone)];
    // The first of equal counts wins, so a tie with the background gives no vertex. Neither does
    // an empty leaf, so `points` below has at least one element, as `findMode` needs.
    const size_t bone = std::max_element(counts.begin(), counts.end()) - counts.begin();
    if (bone == ROOT)
        return std::nullopt;

    std::vector<cv::Point3f> points;
    for (const Sample* sample : leaf) {
        if (carrierOf(sample->bone) == bone)
            points.push_back(inBindPose(*sample, images[sample->image], model));
    }
    const cv::Point3f mode = findMode(points, settings.voteBandwidth);
    // The share is of the whole leaf, other bones' samples included: at a `leastVertexSupport` of
    // 0.25, a leaf of 40 needs 10 samples near the mode.
    if (countWithin(points, mode, settings.vertexRadius) <
        settings.leastVertexSupport * leaf.size())
        return std::nullopt;
    return Vertex{mode, bone};
}

void writeText(const std::string& path, const std::string& text)
{
    BinaryWriter file(path);
    file.write(std::vector(text.begin(), text.end()));
    file.close();
}

/// The fit reads neither normals nor colours, but the format requires them.
std::string meshXml(const std::vector<Vertex>& vertices)
{
    std::ostringstream xml;
    xml << "<mesh>\n<sharedgeometry vertexcount='" << vertices.size() << "'>\n<vertexbuffer>\n";
    for (const Vertex& vertex : vertices) {
        const cv::Point3i position = vertex.position;
        xml << "<vertex><position x='" << position.x << "' y='" << position.y << "' z='"
            << position.z << "'/><normal x='0' y='0' z='1'/><colour_diffuse value='0 0 0'/>"
            << "</vertex>\n";
    }
    xml << "</vertexbuffer>\n</sharedgeometry>\n<boneassignments>\n";
    for (size_t v = 0; v < vertices.size(); ++v) {
        xml << "<vertexboneassignment vertexindex='" << v << "' boneindex='" << vertices[v].bone
            << "' weight='1'/>\n";
    }
    xml << "</boneassignments>\n</mesh>\n";
    return xml.str();
}

std::string priorText(const Model& model)
{
    // One leading quaternion and one per bone make 4 + 4 * 12 = 52 values, followed by a 52 by 52
    // matrix.
    const int size = 4 + 4 * model.size();
    std::ostringstream text;
    text << size << "\n1 0 0 0\n";
    for (const ModelBone& bone : model)
        text << bone.localRotation.w() << ' ' << bone.localRotation.vec().transpose() << '\n';
    text << Eigen::MatrixXi::Identity(size, size) << '\n';
    return text.str();
}

/// A vertex's colour code is its number. White is left over for the leaves without a vertex.
void writeSurface(const std::string& prefix, const std::vector<std::optional<Vertex>>& leaves)
{
    constexpr uint16_t NO_VERTEX = 0xFFFF;
    std::vector<uint16_t> matches(1 << 24, NO_VERTEX);
    std::vector<Vertex> vertices;

    BinaryWriter codes(prefix + "_codes.bin");
    codes.writeInt32(leaves.size());
    codes.writeInt32(1);
    for (size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        LeafJointVote code{255, 255, 255, 0, 1};
        if (leaves[leaf]) {
            const size_t number = vertices.size();
            CV_Assert(number < NO_VERTEX);
            // Low byte first: vertex 600 becomes 88 and 2, as 2 * 256 + 88 = 600. The third byte
            // stays 0, so no vertex can come out white.
            code = {static_cast<int16_t>(number % 256), static_cast<int16_t>(number / 256), 0, 0,
                    1};
            matches[number] = number;
            vertices.push_back(*leaves[leaf]);
        }
        codes.writeInt32(leaf);
        codes.write(std::vector{code});
    }
    codes.close();

    BinaryWriter matchFile(prefix + "_matches.bin");
    matchFile.write(matches);
    matchFile.close();
    writeText(prefix + "_mesh.xml", meshXml(vertices));
}

} // namespace

TreeConsumer vitruvianWriter(const Settings& settings, const std::string& skeletonFile,
                             const std::string& prefix)
{
    // The skeleton is read when the consumer is made, before any tree arrives. `settings` is held
    // by reference and must outlive the consumer.
    return [&settings, model = readModel(skeletonFile), prefix](const TrainedTree& tree) {
        std::vector<std::optional<Vertex>> vertices(tree.leaves.size());
        forEachInParallel(vertices.size(), [&](int leaf) {
            vertices[leaf] = vertexOf(tree.leaves[leaf], tree.images, model, settings);
        });
        writeSurface(prefix, vertices);
        writeText(prefix + "_prior.txt", priorText(model));
    };
}

} // namespace qel::sample
