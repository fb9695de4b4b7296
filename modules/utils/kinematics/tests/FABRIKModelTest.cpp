/*
 * Tests the chain solver on hand-made chains and on an arm of the sample model, the height
 * estimate over many frames, and the loading of the model file. The solver cases place the root at
 * a depth of 2500 mm, where floats are coarser than near the origin. The damaged-file cases each
 * change one piece of the sample's text and expect false, an empty model and a log that tells what
 * failed and names the path.
 */
#include "io/Text.h"
#include "kinematics/FABRIKSolver.h"
#include "kinematics/Points.h"
#include "kinematics/XMLFABRIKSkeletonLoader.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <iostream>

namespace qel::utils::kinematics {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(FABRIKSolver, ReachesWhatItCanAndKeepsItsLengths)
{
    const cv::Point3f root(0, 0, 2500);
    // Two segments of 300 mm span 480 mm as a triangle, with the middle joint 240 along and
    // sqrt(300^2 - 240^2) = 180 to the side, on the side of the measurement. A target beyond 600
    // mm leaves the end at 600, in line with it.
    const struct {
        cv::Point3f measuredMiddle, target, middle, end; // Against the root.
        int pulls = 3;
    } cases[] = {
        // Of the two ways to bend, the measurement picks one.
        {{200, 170, 0}, {480, 0, 0}, {240, 180, 0}, {480, 0, 0}},
        {{200, -170, 0}, {480, 0, 0}, {240, -180, 0}, {480, 0, 0}},
        {{0, 0, -310}, {0, 0, -900}, {0, 0, -300}, {0, 0, -600}},
        // Just out of reach, across the chain as it lies, and without a pull: iterating alone
        // would straighten it only slowly.
        {{310, 0, 0}, {605, 0, 0}, {300, 0, 0}, {600, 0, 0}, 0},
    };
    for (const auto& [measuredMiddle, target, middle, end, pulls] : cases) {
        SCOPED_TRACE(measuredMiddle);
        FABRIKBone bones[3];
        for (int i = 0; i < 3; ++i)
            bones[i].position = root + cv::Point3f(0, -300.0f * i, 0);
        const std::vector<FABRIKBone*> chain{bones, bones + 1, bones + 2};
        const std::vector measured{root, root + measuredMiddle, root + target};

        FABRIKSolver(chain, measured, 30, pulls).solve(root + target);
        // The comparison is exact because the solver never writes the first joint.
        EXPECT_EQ(bones[0].position, root);
        EXPECT_LT(distance(bones[1].position, root + middle), 2);
        EXPECT_LE(distance(bones[2].position, root + end), 1);
    }
    EXPECT_EQ(placeAtDistance(root, root, 300), root);
    // Points as close as a float allows, far from the camera.
    const cv::Point3f beside(root.x, root.y, std::nextafter(root.z, 3000.0f));
    // At 2500 the next float is only about 0.00024 away, yet that must still give a usable
    // direction.
    EXPECT_LT(distance(placeAtDistance(root, beside, 300), root + cv::Point3f(0, 0, 300)), 1);
}

TEST(FABRIKModel, StraightensAnArmThatPointsAtTheCameraDespiteItsMeasuredElbow)
{
    FABRIKSkeleton model;
    ASSERT_TRUE(XMLFABRIKSkeletonLoader(testing::dataDirectory() + "fabrik.xml").load(model));
    const std::vector<int>& arm = model.chains[0].bones;
    float reach = 0;
    for (size_t i = 0; i + 1 < arm.size(); ++i)
        reach += model.bones[arm[i]].length;

    // Straight towards the camera, first at its full reach; then the hand is measured at nine
    // tenths of it and the elbow 250 mm aside, so that the arm seems far too long.
    const cv::Point3f shoulder(200, 300, 2500);
    const cv::Point3f towards = unit(-shoulder), sideways = unit(towards.cross({0, 1, 0}));
    const auto along = [&](float share) { return shoulder + share * reach * towards; };
    model.placeChain(0, {shoulder, along(0.44f), along(0.84f), along(1)});
    // At 0.9 of the reach the hand is too near for the 0.98 test in solvePointing, so of its two
    // tests only the one on the measured length, which the elbow inflates, can call for a straight
    // arm.
    const std::vector measured{shoulder, along(0.45f) + 250 * sideways, along(0.8f), along(0.9f)};
    model.solveChain(0, measured, {1, 1, 1, 1});

    const cv::Point3f& elbow = model.bones[arm[1]].position;
    const cv::Point3f& hand = model.bones[arm.back()].position;
    EXPECT_GT(distance(shoulder, hand), 0.97 * reach) << "not bent to reach the measured hand";
    EXPECT_TRUE(isWithinDegrees(hand - shoulder, towards, 3));
    // Only a small share of the elbow's measured offset survives.
    const float aside = (elbow - shoulder).dot(sideways);
    // stretchToTarget keeps about 15 percent of the offset, some 37 of the 250 mm. The bounds are
    // 12.5 and 62.5.
    EXPECT_GT(aside, 0.05 * 250);
    EXPECT_LT(aside, 0.25 * 250);
}

TEST(HeightTracker, IgnoresOutliersAndPrefersAMuchTallerView)
{
    HeightTracker tracker(1000, 2200);
    // Without estimates the frame has no weight, so the mode falls to 0, and the mean of nothing,
    // also 0, is clamped up to the least height.
    tracker.update({});
    EXPECT_EQ(tracker.height(), 1000);

    const auto watch = [&](int frames, const std::vector<float>& estimates) {
        while (frames-- > 0)
            tracker.update(estimates);
        return tracker.height();
    };
    // The plain mean is 1750. The mean shift starts there and moves to the five estimates that
    // agree.
    EXPECT_NEAR(watch(200, {1480, 1490, 1500, 1510, 1520, 3000}), 1500, 15);
    // Two close estimates weigh less than five, so these frames replace nothing in a history that
    // is already full.
    EXPECT_NEAR(watch(100, {1200, 1210}), 1500, 15)
        << "a worse view must not displace a better one";
    // Going from 1500 to 1800 is a growth of 20 percent, above the 10 at which the tracker cuts
    // its old weights to a tenth. Frames of three estimates then outweigh those of five.
    EXPECT_NEAR(watch(100, {1790, 1800, 1810}), 1800, 30);
}

TEST(FABRIKLoader, ReadsTheSampleIntoAModelThatCopiesDeeply)
{
    FABRIKSkeleton copy;
    {
        // The original ends with this scope, so any link in the copy that still pointed into it
        // would dangle.
        FABRIKSkeleton model;
        ASSERT_TRUE(XMLFABRIKSkeletonLoader(testing::dataDirectory() + "fabrik.xml").load(model));
        model.bones[bone::WRIST_A].length = 1;
        model.copyTo(copy);
    }
    copy.bones[bone::WRIST_A].length = 2;
    // This brings back the length of 1 held at the time of copying, not the 2 set since.
    copy.resetState();

    EXPECT_TRUE(copy.isHuman());
    const FABRIKBone& wrist = copy.bones[bone::WRIST_A];
    EXPECT_EQ(wrist.length, 1);
    EXPECT_EQ(wrist.parent, &copy.bones[bone::ELBOW_A]);
    EXPECT_EQ(wrist.getFirstChildId(), bone::HAND_A);
    EXPECT_FLOAT_EQ(wrist.rotationLimitAngles[3], 1.5533431f);
}

TEST(FABRIKLoader, RefusesDamagedFiles)
{
    // The counts of 2000000000 have to be refused on reading, before they can size an array or
    // drive the solver.
    const struct {
        std::string from, to, message;
    } cases[] = {
        {"</bones>", "", "Not load skeleton file: "},
        {R"(count="21")", R"(count="2000000000")", "Not load skeleton file: "},
        {R"(smoother="0.9")", R"(smoother="9")", "Not load skeleton file: "},
        {R"(<length value="268"/>)", "", "Can not load bones\n"},
        {R"(<bone id="20">)", R"(<bone id="21">)", "Can not load bones\n"},
        {R"(<bone id="16"/>)", R"(<bone id="4"/>)", "Can not load chains\n"},
        {R"(max_iter_count="10")", R"(max_iter_count="2000000000")", "Can not load chains\n"},
        {R"(second="10")", R"(second="-1")", "Can not load connections\n"},
        {R"(pair first="4")", R"(pair first="21")", "Can not load bones pairs\n"},
    };
    const std::string sample = *io::readFile(testing::dataDirectory() + "fabrik.xml");
    for (const auto& [from, to, message] : cases) {
        SCOPED_TRACE(from);
        const testing::TemporaryDirectory directory;
        const std::string path = directory.write("bad.xml", testing::replaced(sample, from, to));
        // load reports failures to std::clog, so the capture must be in place before the call.
        const testing::CapturedStream log(std::clog);
        FABRIKSkeleton model;
        EXPECT_FALSE(XMLFABRIKSkeletonLoader(path).load(model));
        EXPECT_TRUE(model.bones.empty());
        EXPECT_THAT(log.text(), StartsWith(message));
        EXPECT_THAT(log.text(), HasSubstr(path));
    }
}

} // namespace
} // namespace qel::utils::kinematics
