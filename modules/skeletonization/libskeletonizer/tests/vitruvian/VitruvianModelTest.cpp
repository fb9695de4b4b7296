/*
 * Exercises a skinned body model from file to energy: a skeleton and a mesh are read from XML, a
 * pose vector moves the bones and with them the vertices, and an energy compares posed vertices
 * with observed ones, with an optional prior on the pose. The fixture owns one skeleton, to which
 * its meshes only point, so posing it affects the meshes as well. The prior's text file and the
 * mesh built from a depth image are tested on their own.
 */
#include "vitruvian/VitruvianParts.h"

#include "io/Text.h"
#include "testing/Errors.h"
#include "testing/Files.h"
#include "testing/FiniteDifferences.h"

#include <gmock/gmock.h>

namespace qel::skeletonization::skeletonizer {
namespace {

using Eigen::Vector3d;
using Eigen::VectorXd;
using ::testing::AllOf;
using testing::errorOf;
using ::testing::HasSubstr;
using testing::replaced;

/// Vertex 0 lies 100 mm down the forearm of side A, and vertex 1 in front of the neck.
const std::string MESH = R"(<mesh><sharedgeometry vertexcount="2"><vertexbuffer>
    <vertex><position x="444.236" y="132.764" z="-105"/><normal x="0" y="0" z="1"/>
        <colour_diffuse value="1 2 3"/></vertex>
    <vertex><position x="0" y="510" z="-55"/><normal x="0" y="0" z="1"/>
        <colour_diffuse value="4 5 6"/></vertex>
    </vertexbuffer></sharedgeometry><boneassignments>
    <vertexboneassignment vertexindex="0" boneindex="9" weight="0.4"/>
    <vertexboneassignment vertexindex="0" boneindex="8" weight="0.6"/>
    <vertexboneassignment vertexindex="1" boneindex="7" weight="1"/>
</boneassignments></mesh>)";

struct VitruvianModel : ::testing::Test {
    VitruvianModel() { loadSkeleton(skeletonText); }

    void loadSkeleton(const std::string& text)
    {
        XMLSkeletonLoader loader;
        loader.setFileName(directory.write("skeleton.xml", text));
        loader.load(&skeleton);
    }

    Mesh loadMesh(const std::string& text)
    {
        Mesh mesh;
        // The returned mesh still points to the fixture's skeleton and so must not outlive it.
        mesh.skeleton = &skeleton;
        XMLMeshLoader<Mesh> loader;
        loader.setFileName(directory.write("mesh.xml", text));
        loader.load(&mesh);
        return mesh;
    }

    testing::TemporaryDirectory directory;
    std::string skeletonText =
        utils::io::readFile(testing::dataDirectory() + "vitruvian_skeleton.xml").value();
    VitruvianSkeleton skeleton;
};

// Vertex 0 is assigned to bone 9 first and, with more weight, to bone 8. The positions expected
// here are those of a point fixed to the forearm alone, not a blend of two bones.
TEST_F(VitruvianModel, VerticesFollowTheirFirstBone)
{
    const Mesh mesh = loadMesh(MESH);
    const auto distanceOf = [&](int vertex, const Vector3d& expected) {
        const Bone& bone = skeleton.bones[mesh.vertexBones[vertex]];
        return (bone.skinningTransform * mesh.getPoint(vertex) - expected).norm();
    };
    EXPECT_LT(distanceOf(0, mesh.vertices[0].position), 1e-9);

    // Twice the size and moved, with the upper arm level and the forearm bent up.
    VectorXd pose = skeleton.getTransform();
    pose.head<4>() << 2, 10, 20, -3000;
    // Rotations are quaternions, scalar first, relative to the parent bone, and need not have unit
    // length: (3, 0, 0, -3) is a quarter turn about z, just as (1, 0, 0, -1) is. The forearm's
    // opposite quarter turn points it up again.
    pose.segment<4>(pose_vector::rotationIndex(UPPER_ARM_BONE_A)) << 3, 0, 0, -3;
    pose.segment<4>(pose_vector::rotationIndex(FOREARM_BONE_A)) << 1, 0, 0, 1;
    skeleton.setTransform(pose.data(), pose.size());
    const Vector3d root(10, 20, -3000);
    // The shoulder is at (172, 405), the level upper arm adds 285 to x and the forearm 100 to y.
    // Doubled and moved by the root, this gives (924, 1030, -3210).
    EXPECT_LT(distanceOf(0, root + 2 * Vector3d(172 + 285, 190 + 215 + 100, -105)), 0.01);
    EXPECT_LT(distanceOf(1, root + 2 * Vector3d(0, 510, -55)), 0.01);

    for (const int n : {4, 6, 10, 56})
        EXPECT_THROW(skeleton.setTransform(VectorXd::Ones(56).eval().data(), n), cv::Exception);
    // A refused call leaves the pose untouched, and the quaternions come back as they were set,
    // not normalised.
    EXPECT_EQ(skeleton.getTransform(), pose);
}

TEST_F(VitruvianModel, TheLoadersNameTheFileThatTheyRefuse)
{
    // Each row gives a text to replace, its replacement and a part of the expected message.
    const std::array<std::string, 3> meshFaults[] = {
        {"</mesh>", "<", "Not load mesh from file: "},
        {"1 2 3", "1 2", "three numbers"},
        {"<normal", "<other", "normal"},
        {"vertexindex=\"0", "vertexindex=\"1", "skips vertex 0"},
        {"vertexindex=\"1", "vertexindex=\"0", "vertex 1 no bone"},
        {"boneindex=\"7", "boneindex=\"12", "no bone 12"},
    };
    for (const auto& [from, to, problem] : meshFaults) {
        EXPECT_THAT(errorOf([&] { loadMesh(replaced(MESH, from, to)); }),
                    AllOf(HasSubstr("mesh.xml"), HasSubstr(problem)));
    }

    const std::array<std::string, 3> skeletonFaults[] = {
        {"</bones>", "", "Not load skeleton from file: "},
        {"id=\"3", "id=\"2", "repeated"},
        {"id=\"3", "id=\"-3", "out of range"},
        {"y=\"415\"", "", "\"y\""},
        {"parent=\"root", "parent=\"nobody", "names no bone"},
        {"parent=\"root", "parent=\"shin_a", "lower id"},
        {"bone=\"shin_a", "bone=\"shin_b", "already has a parent"},
        {R"(<boneparent bone="neck" parent="torso"/>)", "", "no parent"},
    };
    for (const auto& [from, to, problem] : skeletonFaults) {
        EXPECT_THAT(errorOf([&] { loadSkeleton(replaced(skeletonText, from, to)); }),
                    AllOf(HasSubstr("skeleton.xml"), HasSubstr(problem)));
    }
}

TEST_F(VitruvianModel, APairCostsAHalfAtATenthOfAMetreAndOneAtMost)
{
    const Mesh model = loadMesh(MESH);
    const VectorXd pose = skeleton.getTransform();
    for (const auto& [distance, cost] : {std::pair{0., 0.}, {100., 0.5}, {1e6, 1.}}) {
        BasicMesh observed = model;
        // Only vertex 0 is moved, so the value is the cost of a single pair. The curve d * d / (d
        // * d + 100 * 100) fits all three rows: 10,000 / 20,000 = 0.5 at 100 mm, and within 1e-7
        // of 1 at 1e6.
        observed.vertices[0].position.z() += distance;
        VitruvianEnergy energy;
        energy.setData(model, observed);
        EXPECT_NEAR(energy.getValue(pose.data(), pose.size()), cost, 1e-6);
    }
}

TEST_F(VitruvianModel, TheGradientMatchesFiniteDifferences)
{
    cv::RNG random(1);
    // The return type is spelled out because NullaryExpr is lazy: returned as it is, the
    // expression would refer to a deviation that no longer exists and draw new numbers at each
    // reading.
    const auto noise = [&](int size, double deviation) -> VectorXd {
        return VectorXd::NullaryExpr(size, [&] { return random.gaussian(deviation); });
    };
    Mesh model;
    model.skeleton = &skeleton;
    BasicMesh observed;
    for (int k = 0; k < 120; ++k) {
        const Bone& bone = skeleton.bones[k % VITRUVIAN_BONE_COUNT];
        const Vector3d position = bone.globalPosition + noise(3, 100);
        model.vertices.push_back({k, {}, position});
        model.addBoneAssignment(k, bone.id);
        observed.vertices.push_back({k, {}, position + noise(3, 60)});
    }
    // No loader is used here, so the offsets are computed explicitly, once every vertex has its
    // bone and while the skeleton is still in its loaded pose.
    model.computeOffsets();

    VitruvianEnergy energy;
    energy.setData(model, observed);
    const int n = energy.getParameterCount();
    energy.setPriorMean(skeleton.getTransform());
    // The ones fill the places off the diagonal, so the gradient has to include the terms that
    // couple parameters.
    energy.setPriorMatrix(Eigen::MatrixXd::Identity(n, n) + Eigen::MatrixXd::Ones(n, n));
    const VectorXd pose = skeleton.getTransform() + noise(n, 0.1);

    for (const double priorWeight : {0., 5.}) {
        energy.setPriorWeight(priorWeight);
        VectorXd gradient(n), ignored(n);
        energy.evaluate(pose.data(), n, gradient.data());
        // Writes its gradient to a spare vector, so that the one under test is not overwritten.
        const auto value = [&](const VectorXd& x) {
            return energy.evaluate(x.data(), n, ignored.data());
        };
        EXPECT_LT(testing::gradientError(value, pose, gradient, 1e-5), 1e-7);
        // getValue leaves the prior out, so evaluate exceeds it only when the prior has weight.
        EXPECT_EQ(value(pose) > energy.getValue(pose.data(), n), priorWeight > 0);
    }
}

TEST_F(VitruvianModel, APriorSurvivesItsFileUnlessNumbersAreMissing)
{
    PriorData prior;
    // The file holds the size n, then n means, then n * n matrix entries row by row.
    prior.loadFromFile(directory.write("prior.txt", "2\n0.12345678 -2\n1 2\n3 4e3"));
    EXPECT_EQ(prior.matrix(0, 1), 2);
    const std::string copy = directory.path() + "copy.txt";
    prior.saveToFile(copy);
    EXPECT_EQ(utils::io::readFile(copy), "2 0.123457 -2 \n1 2 \n3 4000 \n");

    prior.mean = VectorXd::Ones(3);
    EXPECT_EQ(errorOf([&] { prior.saveToFile(copy); }), "PriorData.saveToFile, invalid data");
    // In turn: nothing, a negative size, a size the numbers cannot fill, five numbers where size 2
    // needs 2 + 4 = 6, and a value that is no number.
    for (const char* text : {"", "-1", "2000000000 1", "2 1 1 1 1 1", "1 nan 1"}) {
        EXPECT_THAT(errorOf([&] { prior.loadFromFile(directory.write("prior.txt", text)); }),
                    HasSubstr("prior.txt"));
    }
}

TEST(DepthMapMesh, TakesMaskedPixelsIntoTheModelFrame)
{
    const utils::ni::CoordConverter converter(500, 500);
    utils::normalization::DepthMapNormalizer normalizer(500);
    const cv::Mat1w depth(480, 640, 2000);
    const cv::Mat3b colour(480, 640, cv::Vec3b(1, 2, 3));
    cv::Mat1b mask(480, 640, uint8_t{0});
    mask(cv::Rect(420, 140, 100, 100)) = 1;

    DepthMapMesh mesh(&converter, &normalizer);
    mesh.buildFromColour(depth, colour, mask);
    ASSERT_EQ(mesh.vertices.size(), 10000u);
    // Pixel (420, 140) lies 100 columns right of the centre and 100 rows above it: 100 * 2000 /
    // 500 = 400 each way. The y axis points up, and depth becomes negative z.
    EXPECT_EQ(mesh.getPoint(0), Vector3d(400, 400, -2000));
    EXPECT_EQ(mesh.vertices[0].colour, (ColourCode{1, 2, 3}));

    cv::Mat smallDepth, smallMask;
    normalizer.normalize(depth, mask, smallDepth, smallMask, nullptr, {}, 0);
    mesh.buildSampled(smallDepth, colour, smallMask);
    EXPECT_NEAR(mesh.vertices.size(), smallMask.total() / 2, 200);
    // The corner at pixel (520, 240) maps to 200 * 4 = 800 across and 0 up; at 4 mm a pixel, the
    // tolerance allows for 25 pixels.
    EXPECT_LT((mesh.vertices.back().position - Vector3d(800, 0, -2000)).norm(), 100);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
