#include "support/Runtime.h"

#include "testing/Files.h"

#include <gtest/gtest.h>

namespace qel::runtime {
namespace {

using scene::Camera;
using scene::Scene;
using skeletonization::skeletonizer::Joint;

void XN_CALLBACK_TYPE track(xn::UserGenerator& users, XnUserID id, void*)
{
    users.GetSkeletonCap().StartTracking(id);
}

void XN_CALLBACK_TYPE ignore(xn::UserGenerator&, XnUserID, void*) {}

/// A room seen empty, then someone who walks in and stops, facing the camera, at `stopXMm` to
/// the side.
struct Walk {
    explicit Walk(const Scene& scene, float stopXMm = 0)
    {
        for (int i = 0; i < 10; ++i)
            frames.push_back(scene.render());
        constexpr float STEP_MM = 40;
        constexpr int STEPS = 40;
        const cv::Point2f start(stopXMm - STEP_MM * STEPS, 2600);
        for (int i = 0; i < STEPS; ++i)
            frames.push_back(scene.render(scene::walker(start, 90, STEP_MM * i)));
        scene::Person standing;
        standing.position = start + cv::Point2f(STEP_MM * STEPS, 0);
        for (int i = 0; i < 10; ++i)
            frames.push_back(scene.render(standing));
    }

    std::vector<scene::Frame> frames;
};

/// What the user generator reported at the end of the walk.
struct Outcome {
    size_t users = 0;
    double centreErrorMm = 0;
    double torsoErrorMm = 0;
    double headErrorMm = 0;
    int labelledPixels = 0;
};

Outcome play(const std::string& configurationDir, const Walk& walk, const Camera& camera)
{
    const Registration registration(configurationDir);
    MockSensor sensor(camera);
    xn::UserGenerator users;
    if (const XnStatus status = users.Create(sensor.context()); status != XN_STATUS_OK) {
        ADD_FAILURE() << "No user generator: " << statusText(status);
        return {};
    }
    XnCallbackHandle callbacks = nullptr;
    users.RegisterUserCallbacks(track, ignore, nullptr, callbacks);
    EXPECT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);
    for (size_t i = 0; i < walk.frames.size(); ++i)
        sensor.play(scene::withNoise(walk.frames[i].depth, i), users);

    Outcome outcome;
    XnUserID ids[8];
    XnUInt16 count = 8;
    users.GetUsers(ids, count);
    outcome.users = count;
    xn::SceneMetaData labels;
    users.GetUserPixels(0, labels);
    outcome.labelledPixels = cv::countNonZero(
        cv::Mat(labels.YRes(), labels.XRes(), CV_16U, const_cast<XnLabel*>(labels.Data())));
    if (count == 0)
        return outcome;

    const scene::PersonView& truth = walk.frames.back().people.front();
    XnPoint3D centre{};
    users.GetCoM(ids[0], centre);
    outcome.centreErrorMm =
        cv::norm(cv::Point3f(centre.X, centre.Y, centre.Z) - truth.centreOfMass);
    for (const auto& [openNiJoint, joint, error] :
         {std::tuple{XN_SKEL_TORSO, Joint::TORSO, &outcome.torsoErrorMm},
          std::tuple{XN_SKEL_HEAD, Joint::HEAD, &outcome.headErrorMm}}) {
        XnSkeletonJointPosition position{};
        users.GetSkeletonCap().GetSkeletonJointPosition(ids[0], openNiJoint, position);
        const cv::Point3f at(position.position.X, position.position.Y, position.position.Z);
        *error = position.fConfidence > 0 ? cv::norm(at - truth.joints[joint]) : 1e9;
    }
    users.UnregisterUserCallbacks(callbacks);
    return outcome;
}

constexpr double NEAR_MM = 100;

TEST(PipelineTypes, EachSkeletonizerRunsInTheRuntime)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    const Walk walk(scene);
    for (const char* type : {"RegressionSkeletonization", "AngleSkeletonizer",
                             "PoseOptimizationSkeletonization", "Classification", "Vitruvian"}) {
        SCOPED_TRACE(type);
        const SampleVariant variant("Skeletonization", type);
        const Outcome outcome = play(variant.path(), walk, camera);
        ASSERT_EQ(outcome.users, 1u);
        EXPECT_LT(outcome.torsoErrorMm, NEAR_MM);
        EXPECT_LT(outcome.headErrorMm, NEAR_MM);
    }
}

TEST(PipelineTypes, EachSegmentationRunsInTheRuntime)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    // Off to one side, the centre has the sign of its X to get right.
    const Walk walk(scene, -700);
    const struct {
        const char* type;
        bool findsPeople;
        bool followsTheCentre; ///< The motion variant keeps the height of a user's first frame.
    } cases[] = {
        {"StereoSegmentation", true, true}, {"MotionSegmentation", true, false},
        {"PCLSegmentation", false, false},  {"SimpleSegmentation", false, false},
        {"experimental", true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.type);
        const SampleVariant variant("Segmentation", each.type);
        const Outcome outcome = play(variant.path(), walk, camera);
        if (!each.findsPeople) {
            EXPECT_EQ(outcome.users, 0u);
            EXPECT_EQ(outcome.labelledPixels, 0);
            continue;
        }
        ASSERT_EQ(outcome.users, 1u);
        EXPECT_GT(outcome.labelledPixels, walk.frames.back().people.front().pixelCount * 0.9);
        EXPECT_LT(outcome.torsoErrorMm, NEAR_MM);
        if (each.followsTheCentre) {
            EXPECT_LT(outcome.centreErrorMm, NEAR_MM);
        }
    }
}

} // namespace
} // namespace qel::runtime
