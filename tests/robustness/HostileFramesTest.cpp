#include "Guards.h"
#include "SamplePipeline.h"

#include "io/Json.h"
#include "segmentation/PeopleTracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel::robustness {
namespace {

/// Noise frames in a usual run; HALVANE_ROBUSTNESS_SEEDS asks for more.
constexpr uint64_t USUAL_NOISE_SEEDS = 2;
/// Every id that a segmentation hands out stays below this.
const int LABEL_LIMIT = segmentation::SegmentationSettings{}.userTableSize;

/// A frame that no camera should send, or that few scenes give, and the truth about its people.
struct HostileFrame {
    std::string name;
    cv::Mat depth;
    /// One mask for each person; a frame without people has one that covers all of it, as a
    /// segmentation that is fooled by it would give.
    std::vector<cv::Mat> masks;
};

HostileFrame constant(const std::string& name, cv::Size size, uint16_t depth)
{
    return {
        name, cv::Mat(size, CV_16U, cv::Scalar(depth)), {cv::Mat(size, CV_8U, cv::Scalar(255))}};
}

HostileFrame noise(uint64_t seed)
{
    cv::Mat depth(480, 640, CV_16U);
    cv::RNG rng = scene::seededRng(seed);
    rng.fill(depth, cv::RNG::UNIFORM, 0, 65536);
    return {
        "noise " + std::to_string(seed), depth, {cv::Mat(depth.size(), CV_8U, cv::Scalar(255))}};
}

HostileFrame rendered(const std::string& name, const scene::Scene& scene,
                      const std::vector<scene::Person>& people, uint64_t seed)
{
    const scene::Frame frame = config::renderNoisy(scene, people, seed);
    HostileFrame hostile{name, frame.depth, {}};
    for (const scene::PersonView& person : frame.people)
        hostile.masks.push_back(person.mask);
    return hostile;
}

std::vector<scene::Person> eightPeople()
{
    std::vector<scene::Person> people;
    for (int i = 0; i < 8; ++i)
        people.push_back({{-1750.f + 500 * i, 2000.f + 300 * (i % 3)}, 30.f * i, {}, {}});
    return people;
}

/// In the order played: people walk in, then the camera goes wrong in every way at once.
std::vector<HostileFrame> hostileFrames(int walkerFrames)
{
    const scene::Scene scene;
    const scene::Scene oddScene(scene::Camera{{377, 283}});
    std::vector<HostileFrame> frames;
    for (int i = 0; i < walkerFrames; ++i)
        frames.push_back(
            rendered("walker", scene, {scene::walker({-1500, 2600}, 90, 40.f * i)}, i));
    const auto crowdAndCloseUp = [&](uint64_t seed) {
        frames.push_back(
            rendered("at the lens", scene, {scene::Person{{0, 350}, 0, {}, {}}}, seed));
        frames.push_back(rendered("eight people", scene, eightPeople(), seed + 1));
        frames.push_back(rendered("eight people again", scene, eightPeople(), seed + 2));
    };
    crowdAndCloseUp(100);
    frames.push_back(constant("all 0", {640, 480}, 0));
    frames.push_back(constant("all 65535", {640, 480}, 65535));
    for (uint64_t seed = 0; seed < seedCount(USUAL_NOISE_SEEDS); ++seed)
        frames.push_back(noise(seed));
    frames.push_back(constant("1 x 1", {1, 1}, 2000));
    frames.push_back(constant("3 x 3", {3, 3}, 2000));
    frames.push_back(constant("7 x 1000", {7, 1000}, 2000));
    frames.push_back(constant("1000 x 7", {1000, 7}, 2000));
    frames.push_back(rendered("377 x 283", oddScene, {scene::Person{}}, 200));
    frames.push_back(rendered("377 x 283 again", oddScene, {scene::Person{}}, 201));
    frames.push_back(rendered("back to 640 x 480", scene, {scene::Person{}}, 202));
    crowdAndCloseUp(300);
    return frames;
}

/// A segmentation wants a while to admit a person; a skeletonizer starts at once.
constexpr int SEGMENTATION_WALKER_FRAMES = 40;
constexpr int SKELETONIZER_WALKER_FRAMES = 3;

const std::vector<HostileFrame>& segmentationFrames()
{
    static const std::vector<HostileFrame> all = hostileFrames(SEGMENTATION_WALKER_FRAMES);
    return all;
}

const std::vector<HostileFrame>& skeletonizerFrames()
{
    static const std::vector<HostileFrame> all = hostileFrames(SKELETONIZER_WALKER_FRAMES);
    return all;
}

bool isFinite(const cv::Point3f& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

/// Names what is wrong with a user as the segmentation reports them; empty if nothing is.
std::string faultOf(const halvane::User& user)
{
    for (const float value : {user.u, user.v, user.depth, user.X, user.Y, user.Z, user.top,
                              user.bottom, user.left, user.right, user.missingFraction})
        if (!std::isfinite(value))
            return "user " + std::to_string(user.id) + " has a value that is not finite";
    if (user.id <= 0 || user.id >= LABEL_LIMIT)
        return "user id " + std::to_string(user.id) + " is out of range";
    return {};
}

std::string faultOfLabels(const cv::Mat& labels, const cv::Mat& depth)
{
    if (labels.type() != CV_16U || labels.size() != depth.size())
        return "the label map does not match the frame";
    double largest = 0;
    cv::minMaxLoc(labels, nullptr, &largest);
    return largest < LABEL_LIMIT ? "" : "label " + std::to_string(largest) + " is out of range";
}

std::string sampleConfiguration()
{
    return utils::io::readFile(testing::sampleDirectory() + "halvane.config").value();
}

/// What a depth camera tells the tracker about its view.
struct View {
    float focalLength; ///< Pixels.
    float horizontalFov;
    float verticalFov; ///< Radians.
};

void expectSoundResults(const std::string& type, const View& view)
{
    const utils::io::JsonNode configuration =
        utils::io::JsonNode::parse(sampleConfiguration(), "halvane.config")
            .with("Segmentation.Type", type);
    segmentation::PeopleTracker tracker(configuration, view.focalLength, view.horizontalFov,
                                        view.verticalFov);
    const ExitGuard guard("segmentation " + type);
    cv::Mat labels;
    std::vector<halvane::User> users;
    for (const HostileFrame& frame : segmentationFrames()) {
        SCOPED_TRACE(frame.name);
        tracker.process(frame.depth, labels);
        EXPECT_EQ(faultOfLabels(labels, frame.depth), "");
        tracker.getUsers(users);
        for (const halvane::User& user : users)
            EXPECT_EQ(faultOf(user), "");
        cv::Point3f point, normal;
        tracker.getFloor(point, normal);
        EXPECT_TRUE(isFinite(point) && isFinite(normal)) << point << " " << normal;
    }
}

using HostileFramesThroughSegmentation = ::testing::TestWithParam<std::string>;

TEST_P(HostileFramesThroughSegmentation, GiveLabelsInRangeAndFiniteUsersAndFloor)
{
    const scene::Camera camera;
    expectSoundResults(GetParam(), {static_cast<float>(camera.focalLength()),
                                    static_cast<float>(camera.horizontalFov),
                                    static_cast<float>(camera.verticalFov())});
}

// The shortest focal length that a tracker accepts: the view spans nearly half the world, and
// what lies at its sides is kilometres away from the optical axis.
TEST_P(HostileFramesThroughSegmentation, KeepTheirCoordinatesInRangeInTheWidestView)
{
    const float fov = 2 * std::atan(320.f);
    expectSoundResults(GetParam(), {1, fov, fov});
}

INSTANTIATE_TEST_SUITE_P(EveryType, HostileFramesThroughSegmentation,
                         ::testing::Values("StereoSegmentation", "MotionSegmentation",
                                           "PCLSegmentation", "SimpleSegmentation",
                                           "experimental"));

using HostileFramesThroughSkeletonizer = ::testing::TestWithParam<std::string>;

/// The mean depth under the mask, as a segmentation would report the user's; 0 for none.
float meanDepth(const cv::Mat& depth, const cv::Mat& mask)
{
    return static_cast<float>(cv::mean(depth, mask & (depth > 0))[0]);
}

TEST_P(HostileFramesThroughSkeletonizer, GiveFiniteJoints)
{
    config::SamplePipeline pipeline(GetParam());
    const ExitGuard guard("skeletonizer " + GetParam());
    for (const HostileFrame& frame : skeletonizerFrames()) {
        SCOPED_TRACE(frame.name);
        for (size_t i = 0; i < frame.masks.size(); ++i) {
            const auto user = std::make_shared<halvane::User>();
            user->id = static_cast<int>(i) + 1;
            user->Z = meanDepth(frame.depth, frame.masks[i]);
            const auto& skeleton = pipeline.process(frame.depth, frame.masks[i], user->id, user);
            EXPECT_EQ(nonFiniteOutput(skeleton), "") << "user " << user->id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryType, HostileFramesThroughSkeletonizer,
                         ::testing::Values("RegressionSkeletonization", "AngleSkeletonizer",
                                           "PoseOptimizationSkeletonization", "Classification",
                                           "Vitruvian"));

} // namespace
} // namespace qel::robustness
