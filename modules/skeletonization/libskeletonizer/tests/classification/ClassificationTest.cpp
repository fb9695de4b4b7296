/*
 * Runs ClassificationSkeletonizer on flat boards in synthetic depth maps. The fixture writes a
 * tiny forest to a temporary directory and loads it, make() writes a classes file and builds a
 * skeletonizer on it, and the tests push frames through process() and read the head or collar from
 * the skeleton. The filter, normalizer and converter are passed as pointers to fixture members, so
 * a skeletonizer must not outlive its fixture.
 */
#include "classification/ClassificationSkeletonizer.h"

#include "filters/DummySkeletonFilter.h"
#include "testing/Bytes.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <iostream>

namespace qel::skeletonization::skeletonizer {
namespace {

using classification::bodyclassifier::TableForest;
using classification::bodyclassifier::TreeNode;
using ::testing::HasSubstr;
using testing::replaced;

// The joint attributes hold the numeric values of Joint, which the collar test relies on when it
// builds them with std::to_string. With a count of 2 the valid classes are 0 and 1, so the
// forest's class 2 votes for nothing.
const std::string CLASSES = R"(<config><classes count="2"/><class_votes>
    <vote class="1" joint="1"/><vote class="1" joint="2"/><vote class="1" joint="3"/>
    <vote class="1" joint="6"/>
</class_votes></config>)";

/// Two trees that give a board's top row the class 1, and the rest one that the file lacks.
struct Classification : ::testing::Test {
    Classification()
    {
        const std::string tree = testing::bytesOf(2, TreeNode{}, TreeNode{0, -1, 0, 0, -2000, 0, 0},
                                                  TreeNode{0, 0, 0, 0, TreeNode::LEAF, 1, 0},
                                                  TreeNode{0, 0, 0, 0, TreeNode::LEAF, 2, 0});
        // Both trees are the same bytes, so they agree on each pixel and the share of votes is
        // simply the share of pixels.
        forest->loadFromFile(directory.write("forest.bin", testing::bytesOf(2) + tree + tree));
    }

    // Each call writes to the same file name. That works because the constructor already reads the
    // file, as the test of refused files shows.
    ClassificationSkeletonizer make(const std::string& classes, double scale = 1)
    {
        return ClassificationSkeletonizer({forest,
                                           {&filter, nullptr, &normalizer, &converter},
                                           directory.write("classes.xml", classes),
                                           scale});
    }

    testing::TemporaryDirectory directory;
    std::shared_ptr<TableForest> forest = std::make_shared<TableForest>(3);
    DummySkeletonFilter filter;
    utils::normalization::DepthMapNormalizer normalizer{575.7f};
    utils::ni::CoordConverter converter{575.7, 575.7};
};

// Keeps one skeletonizer and one skeleton for the whole sequence, since the outcome depends on the
// frame before. The top row is 1/rows of the board: 100 rows give 1 %, 50 give 2 % and 300 give
// 0.33 %. The 1 % lies between the two limits, so it keeps the head lost at first, keeps it found
// after the 2 % frame, and keeps it lost again after the 0.33 % one.
TEST_F(Classification, ConfidenceFollowsTheShareOfVotesWithHysteresis)
{
    ClassificationSkeletonizer skeletonizer = make(CLASSES);
    Skeleton skeleton;
    skeleton.reset();
    skeletonizer.setSkeleton(&skeleton);

    // The head is lost below 0.5 % of the pixels, and found above 1.5 %.
    for (const auto& [rows, confidence] :
         {std::pair{100, 0.f}, {50, 0.75f}, {100, 0.75f}, {300, 0.f}, {100, 0.f}}) {
        SCOPED_TRACE(rows);
        cv::Mat1w depth(480, 640, uint16_t{0});
        depth(cv::Rect(300, 100, 41, rows)) = 4000;
        skeletonizer.process(depth, depth != 0, nullptr);

        EXPECT_EQ(skeleton.confidences[HEAD], confidence);
        // Column 320 is the middle of the 41 columns from 300. The position is checked in the
        // frames without confidence too.
        const cv::Point3f middleOfTopRow = converter.projectiveToRealWorld(320, 100, 4000);
        EXPECT_LT(cv::norm(skeleton.positions[HEAD] - middleOfTopRow - cv::Point3f(0, 10, 111)), 1);
    }
}

TEST_F(Classification, SamplesEveryPixelAtALargeScaleOrOneThatIsNotAboveZero)
{
    cv::Mat1w depth(480, 640, uint16_t{0});
    depth(cv::Rect(300, 100, 41, 50)) = 4000;
    const cv::Mat nobody = cv::Mat::zeros(depth.size(), CV_8U);
    const auto headOf = [&](double scale, const cv::Mat& mask) {
        ClassificationSkeletonizer skeletonizer = make(CLASSES, scale);
        Skeleton skeleton;
        skeleton.reset();
        skeletonizer.setSkeleton(&skeleton);
        skeletonizer.process(depth, mask, nullptr);
        return std::pair{skeleton.positions[HEAD], skeleton.confidences[HEAD]};
    };
    const auto everyPixel = headOf(1, depth != 0);
    // Without this, two runs that both miss the head would compare equal below.
    ASSERT_GT(everyPixel.second, 0);
    // 1e30 is far outside the range of int, and 0 and -1 cannot serve as a distance between
    // samples; each must give exactly the result of scale 1.
    for (const double scale : {4., 1e30, 0., -1.}) {
        EXPECT_EQ(headOf(scale, depth != 0), everyPixel) << scale;
        EXPECT_EQ(headOf(scale, nobody).second, 0) << scale;
    }
}

TEST_F(Classification, TheCollarNeedsNeckTorsoAndBothShoulders)
{
    // With the rest of the board for a torso, which gives the spine a length. In each case one
    // joint gives its class to the second shoulder, and only the head can spare it.
    const std::string withTorso = replaced(replaced(CLASSES, "count=\"2", "count=\"3"),
                                           R"("1" joint="3")", R"("2" joint="3")");
    cv::Mat1w depth(480, 640, uint16_t{0});
    depth(cv::Rect(300, 100, 41, 50)) = 4000;
    for (const auto& [joint, confidence] :
         {std::pair{HEAD, 0.75f}, {SHOULDER_A, 0.f}, {NECK, 0.f}, {TORSO, 0.f}}) {
        SCOPED_TRACE(joint);
        // The closing quote makes the match cover the whole number, so that joint 1 is not found
        // at the start of a longer one.
        const std::string own = "joint=\"" + std::to_string(joint) + '"';
        // For the head, class 1 then votes for the neck and both shoulders while class 2 votes for
        // the torso, and the collar is found. In the other cases the second shoulder is gained at
        // the price of a joint that the collar needs.
        ClassificationSkeletonizer skeletonizer =
            make(replaced(withTorso, own, "joint=\"" + std::to_string(SHOULDER_B) + '"'));
        Skeleton skeleton;
        skeleton.reset();
        skeletonizer.setSkeleton(&skeleton);
        skeletonizer.process(depth, depth != 0, nullptr);
        EXPECT_EQ(skeleton.confidences[COLLAR_A], confidence);
    }
}

TEST_F(Classification, NamesTheClassesFileThatItRefuses)
{
    const testing::CapturedStream log(std::clog);
    // In turn: an unclosed element, a missing class count, a class beyond the count, a joint
    // number of 25, and a vote without a joint.
    for (const auto& [from, to] : {std::pair{"</class_votes>", ""},
                                   {"count", "size"},
                                   {"class=\"1", "class=\"2"},
                                   {"joint=\"1", "joint=\"25"},
                                   {"joint=\"1\"", ""}}) {
        const std::string classes = replaced(CLASSES, from, to);
        EXPECT_THAT(testing::errorOf([&] { make(classes); }), HasSubstr("classes.xml")) << classes;
    }
    // Five files are refused but a single line is logged, so the exception's message is what names
    // the file in each case.
    EXPECT_EQ(log.text(), "Error load file classes\n");
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
