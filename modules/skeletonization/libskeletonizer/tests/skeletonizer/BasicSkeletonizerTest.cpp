/*
 * Tests the record kept for a user and the steps that fill it: normalise the images, sample the
 * mask on a grid, classify the samples, find joints, filter them and project them. The small
 * classes below replace some of these steps with ones whose results are known, or record what they
 * were given. A test hands its record to setSkeleton before process, then reads the results from
 * that record and from the recorders.
 */
#include "skeletonizer/BasicSkeletonizer.h"
#include "skeletonizer/UserSamples.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace qel::skeletonization::skeletonizer {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

TEST(SkeletonRecord, ResetStartsTheUserAnewButKeepsTheIdAndOrientations)
{
    const cv::Matx33f turned(0, -1, 0, 1, 0, 0, 0, 0, 1);
    Skeleton record;
    record.userId = 7;
    record.reset();
    EXPECT_THAT(record.orientations, Each(cv::Matx33f::eye()));

    record.fresh = false;
    record.quality = 0.25f;
    record.height = 1800;
    record.confidences[HEAD] = 1;
    record.positions[HEAD] = record.rawPositions[HEAD] = {1, 2, 3};
    record.lowConfidenceFrames[HEAD] = 1;
    record.jointFlags[WRIST_A] = 1;
    record.orientations[HEAD] = turned;
    // Taken before the second reset, so the checks at the end show that a copy shares no storage
    // with its source.
    const Skeleton copy = record;
    record.reset();

    EXPECT_EQ(record.userId, 7);
    EXPECT_TRUE(record.fresh);
    EXPECT_EQ(record.quality, 1);
    EXPECT_EQ(record.height, 0);
    for (const auto* vector : {&record.positions, &record.rawPositions, &record.projectivePositions,
                               &record.normalizedPositions, &record.displacements})
        EXPECT_EQ(*vector, Joints(JOINT_COUNT));
    EXPECT_EQ(record.confidences, std::vector<float>(JOINT_COUNT, 0));
    EXPECT_EQ(record.boneLengths, std::vector<float>(JOINT_COUNT, 0));
    // This counter restarts at 5, not at zero like the other per-joint numbers.
    EXPECT_EQ(record.lowConfidenceFrames, std::vector<uint8_t>(JOINT_COUNT, 5));
    EXPECT_EQ(record.jointFlags, std::vector<uint8_t>(JOINT_COUNT, 0));
    EXPECT_EQ(record.orientations[HEAD], turned);

    EXPECT_EQ(copy.userId, 7);
    EXPECT_FALSE(copy.fresh);
    EXPECT_EQ(copy.positions[HEAD], cv::Point3f(1, 2, 3));
    EXPECT_EQ(copy.orientations[HEAD], turned);
}

/// Hands the image over as it is, as if the user already stood at the reference distance.
class PassingNormalizer : public utils::normalization::AbstractDepthMapNormalizer {
public:
    void normalize(const cv::Mat& depth, const cv::Mat& mask, cv::Mat& normalizedDepth,
                   cv::Mat& normalizedMask, cv::Mat*, const cv::Rect2f&, uint16_t) override
    {
        // Cloned, because assigning a cv::Mat shares its pixels, and a later write to the result
        // would then change the caller's image.
        normalizedDepth = depth.clone();
        normalizedMask = mask.clone();
    }
    cv::Point3f normalizePoint(const cv::Point3f& point) const override { return point; }
    cv::Point3f denormalizePoint(const cv::Point3f& point) const override { return point; }
};

/// Labels each pixel by where it lies, so that a class image shows which pixels were sampled.
class PositionClassifier : public AbstractPixelClassifier {
public:
    // Gives labels 1 to 250, which fit a byte and leave 0 free for places without a label. The one
    // exception is (100, 100) in the padded image, whose -1 has to end up as 0 in the class image.
    float classify(const cv::Mat& paddedDepth, int x, int y) override
    {
        EXPECT_EQ(paddedDepth.type(), CV_16U);
        return (x == 100 && y == 100) ? -1 : static_cast<float>((x + 3 * y) % 250 + 1);
    }
};

class RecordingFinder : public AbstractJointFinder {
public:
    // Appends its fixed joints whatever the images show, so the list has to arrive empty to end up
    // with one entry for each joint.
    void find(const cv::Mat& classes, const cv::Mat& depth, Joints& joints) override
    {
        lastClasses = classes.clone();
        lastDepthSize = depth.size();
        joints.insert(joints.end(), found.begin(), found.end());
    }

    Joints found = Joints(JOINT_COUNT);
    cv::Mat lastClasses;
    cv::Size lastDepthSize;
};

class RecordingFilter : public AbstractSkeletonFilter {
public:
    // Passes the measurements on unsmoothed. The copy has no bounds check: measured may hold no
    // more points than positions has.
    void filter(Skeleton& skeleton, const Joints& measured) override
    {
        calls.push_back("filter " + std::to_string(skeleton.userId));
        std::copy(measured.begin(), measured.end(), skeleton.positions.begin());
    }
    void reset(int userId) override { calls.push_back("reset " + std::to_string(userId)); }

    std::vector<std::string> calls;
};

// The base receives the addresses of members that are constructed only after it, so its
// constructor may store the pointers but not use the objects.
class SampledSkeletonizer : public BasicSkeletonizer {
public:
    SampledSkeletonizer(const SkeletonizerParts& parts, double scale)
        : BasicSkeletonizer(parts, &classifier, &finder)
    {
        _scale = scale;
    }

    PositionClassifier classifier;
    RecordingFinder finder;
};

TEST(BasicSkeletonizer, SamplesTheUserOnAGridThatHoldsEverySample)
{
    PassingNormalizer normalizer;
    const cv::Mat depth(100, 60, CV_16U, cv::Scalar(4096));
    cv::Mat mask(depth.size(), CV_8U, cv::Scalar(255));
    mask.row(4).setTo(0);

    struct Case {
        double scale;
        int step;
        cv::Size classes, sampledDepth;
    };
    // A scale of 0.4 gives 1 / 0.4 = 2.5, taken as a step of 2. Sixty columns then need 30 places,
    // more than the 24 columns of the scaled depth, so the scaled size alone would be too small
    // for the class image.
    for (const Case& c : {Case{0.5, 2, {31, 51}, {30, 50}}, Case{0.4, 2, {30, 50}, {24, 40}},
                          Case{1, 1, {61, 101}, {60, 100}}, Case{0.1, 10, {7, 11}, {6, 10}}}) {
        SCOPED_TRACE(c.scale);
        SampledSkeletonizer skeletonizer({nullptr, nullptr, &normalizer, nullptr}, c.scale);
        Skeleton record;
        record.reset();
        skeletonizer.setSkeleton(&record);
        skeletonizer.process(depth, mask, nullptr);

        const cv::Mat& classes = skeletonizer.finder.lastClasses;
        ASSERT_EQ(classes.size(), c.classes);
        EXPECT_EQ(skeletonizer.finder.lastDepthSize, c.sampledDepth);
        for (int y = 0; y < depth.rows; ++y) {
            for (int x = 0; x < depth.cols; ++x) {
                if (x % c.step || y % c.step)
                    continue;
                // Samples are classified at an offset of 100 in both axes, so x + 3 * y grows by
                // 100 + 300 = 400. Pixel (2, 0) gives 402 % 250 + 1 = 153. The cleared row and the
                // pixel labelled -1 stay 0.
                const int expected = y == 4 || (x == 0 && y == 0) ? 0 : (x + 3 * y + 400) % 250 + 1;
                ASSERT_EQ(classes.at<uint8_t>(y / c.step, x / c.step), expected) << x << ", " << y;
            }
        }
    }
}

// A million pixels are too many at step 2, which leaves 500 * 500 = 250,000, but pass at step 3:
// columns 0, 3 and so on up to 999 make 334 each way, 111,556 in all. A requested step of 4 is
// already wide enough and is kept.
TEST(UserSamples, AMaskManyTimesTheSizeOfAPersonIsSampledOnAWiderGrid)
{
    struct Case {
        cv::Size size;
        int step, expectedStep;
        size_t expectedCount;
    };
    // A person fills some 20,000 pixels; a far wall taken for one can fill a million.
    for (const Case& c :
         {Case{{100, 200}, 1, 1, 20000}, Case{{1000, 1000}, 1, 3, 334 * 334},
          Case{{1000, 1000}, 2, 3, 334 * 334}, Case{{1000, 1000}, 4, 4, 250 * 250}}) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.step);
        const cv::Mat mask(c.size, CV_8U, cv::Scalar(255));
        classification::bodyclassifier::PixelList pixels;
        EXPECT_EQ(sampleMask(mask, c.step, pixels), c.expectedStep);
        EXPECT_EQ(pixels.size(), c.expectedCount);
    }
}

TEST(BasicSkeletonizer, ForgetsAFreshUserAndProjectsOnlyJointsInFrontOfTheCamera)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RecordingFilter filter;
    PassingNormalizer normalizer;
    const utils::ni::CoordConverter converter(575, 575);
    SampledSkeletonizer skeletonizer({&filter, nullptr, &normalizer, &converter}, 0.5);
    Joints& found = skeletonizer.finder.found;
    found[HEAD] = {0, 0, 1000};
    found[NECK] = {100, 0, 0.001f}; // Just above 1 micrometre once widened to double.
    found[TORSO] = {100, 0, 0};
    found[WAIST] = {nan, nan, nan};
    found[KNEE_A] = {-200, 100, -2000};

    Skeleton record;
    record.userId = 3;
    record.reset();
    // Reset left these at 0; they start at 1 so that a joint losing its confidence shows.
    record.confidences.assign(JOINT_COUNT, 1);
    skeletonizer.setSkeleton(&record);
    // The mask is empty, but the passing normaliser still yields an image, and the finder reports
    // its joints regardless.
    const cv::Mat depth(48, 64, CV_16U, cv::Scalar(0)), mask(depth.size(), CV_8U, cv::Scalar(0));
    skeletonizer.process(depth, mask, nullptr);
    skeletonizer.process(depth, mask, nullptr);

    // Only the first run finds the record fresh; it clears the flag, so the second run filters
    // without a reset.
    EXPECT_THAT(filter.calls, ElementsAre("reset 3", "filter 3", "filter 3"));
    EXPECT_FALSE(record.fresh);
    EXPECT_EQ(record.projectivePositions[HEAD], cv::Point3f(320, 240, 1000));
    EXPECT_EQ(record.normalizedPositions[HEAD], cv::Point3f(0.5f, 0.5f, 1000));
    EXPECT_EQ(record.confidences[HEAD], 1);
    // The result is about 57.5 million, where neighbouring floats lie 4 apart, hence the wide
    // tolerance.
    EXPECT_NEAR(record.projectivePositions[NECK].x, 320 + 100 * 575 / 0.001, 1e3);
    EXPECT_EQ(record.confidences[NECK], 1);
    // In turn: zero depth, not a number, behind the camera, and a joint the finder left at the
    // origin.
    for (const Joint lost : {TORSO, WAIST, KNEE_A, ELBOW_A}) {
        EXPECT_EQ(record.projectivePositions[lost], cv::Point3f()) << lost;
        EXPECT_EQ(record.normalizedPositions[lost], cv::Point3f()) << lost;
        EXPECT_EQ(record.confidences[lost], 0) << lost;
    }

    // Without a converter the projections stay as they were, and the record is still finished.
    SampledSkeletonizer unconverted({&filter, nullptr, &normalizer, nullptr}, 0.5);
    // Fresh again, so the check below shows that this run cleared the flag. The projection is
    // written after the reset, which would zero it.
    record.reset();
    record.projectivePositions[HEAD] = {1, 2, 3};
    unconverted.setSkeleton(&record);
    unconverted.process(depth, mask, nullptr);
    EXPECT_FALSE(record.fresh);
    EXPECT_EQ(record.projectivePositions[HEAD], cv::Point3f(1, 2, 3));
}

TEST(BasicSkeletonizer, AUserWhoLeavesNoPixelLosesEveryJoint)
{
    RecordingFilter filter;
    utils::normalization::DepthMapNormalizer normalizer(575.7f);
    const utils::ni::CoordConverter converter(575, 575);
    SampledSkeletonizer skeletonizer({&filter, nullptr, &normalizer, &converter}, 0.5);
    skeletonizer.finder.found.assign(JOINT_COUNT, {0, 0, 2000});
    Skeleton record;
    record.reset();
    skeletonizer.setSkeleton(&record);

    const cv::Mat depth(240, 320, CV_16U, cv::Scalar(2000));
    cv::Mat mask(depth.size(), CV_8U, cv::Scalar(0));
    mask(cv::Rect(100, 50, 60, 150)).setTo(255);
    // A good frame comes first, so that the record has positions and confidences to lose.
    record.confidences.assign(JOINT_COUNT, 1);
    skeletonizer.process(depth, mask, nullptr);
    ASSERT_EQ(record.positions[HEAD], cv::Point3f(0, 0, 2000));

    // Emptied, so that any further call of the finder would show.
    skeletonizer.finder.lastClasses = cv::Mat();
    skeletonizer.process(depth, cv::Mat::zeros(depth.size(), CV_8U), nullptr);
    EXPECT_TRUE(skeletonizer.finder.lastClasses.empty()) << "no pixel, nothing to look for";
    EXPECT_EQ(record.positions, Joints(JOINT_COUNT));
    EXPECT_EQ(record.confidences, std::vector<float>(JOINT_COUNT, 0));
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
