#include "support/Runtime.h"

#include "testing/Files.h"

#include <gmock/gmock.h>

#include <dlfcn.h>

#include <array>
#include <cstring>

namespace qel::runtime {
namespace {

using ::testing::ElementsAre;

/// Our four nodes on a mock sensor, not started.
class NodeOperations : public ::testing::Test {
protected:
    NodeOperations() : _registration(testing::sampleDirectory()), _sensor(scene::Camera{})
    {
        for (xn::ProductionNode* node :
             std::initializer_list<xn::ProductionNode*>{&_users, &_gestures, &_hands}) {
            const XnStatus status = node == &_users      ? _users.Create(_sensor.context())
                                    : node == &_gestures ? _gestures.Create(_sensor.context())
                                                         : _hands.Create(_sensor.context());
            if (status != XN_STATUS_OK)
                throw std::runtime_error(statusText(status));
        }
    }

    std::vector<std::string> names(bool activeOnly, XnUInt16 count, XnUInt32 nameLength = 16)
    {
        std::array<std::array<XnChar, 16>, 8> buffers{};
        std::array<XnChar*, 8> pointers{};
        for (size_t i = 0; i < buffers.size(); ++i)
            pointers[i] = buffers[i].data();
        const XnStatus status =
            activeOnly ? xnGetAllActiveGestures(_gestures, pointers.data(), nameLength, &count)
                       : xnEnumerateAllGestures(_gestures, pointers.data(), nameLength, &count);
        EXPECT_EQ(status, XN_STATUS_OK);
        return {pointers.begin(), pointers.begin() + count};
    }

    Registration _registration;
    MockSensor _sensor;
    xn::UserGenerator _users;
    xn::GestureGenerator _gestures;
    xn::HandsGenerator _hands;
};

TEST_F(NodeOperations, EveryNodeDescribesItselfAlike)
{
    xn::SceneAnalyzer analyzer;
    ASSERT_EQ(analyzer.Create(_sensor.context()), XN_STATUS_OK);
    for (xn::ProductionNode* node :
         std::initializer_list<xn::ProductionNode*>{&analyzer, &_users, &_gestures, &_hands}) {
        const XnProductionNodeDescription& description = node->GetInfo().GetDescription();
        EXPECT_STREQ(description.strVendor, "Kelvra");
        EXPECT_STREQ(description.strName, "Halvane");
        EXPECT_EQ(description.Version.nMajor, 0);
        EXPECT_EQ(description.Version.nMinor, 23);
        EXPECT_EQ(description.Version.nMaintenance, 1);
        EXPECT_EQ(description.Version.nBuild, 0u);
    }

    using GetVersion = void (*)(XnVersion*);
    void* module = dlopen(HALVANE_TESTING_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    XnVersion version{};
    reinterpret_cast<GetVersion>(dlsym(module, "xnModuleGetOpenNIVersion"))(&version);
    dlclose(module);
    EXPECT_EQ(std::vector<int>({version.nMajor, version.nMinor, version.nMaintenance,
                                static_cast<int>(version.nBuild)}),
              std::vector<int>({1, 5, 7, 10}));
}

TEST_F(NodeOperations, TheUserGeneratorOffersSkeletonsAndMirrorOnly)
{
    EXPECT_TRUE(_users.IsCapabilitySupported(XN_CAPABILITY_SKELETON));
    EXPECT_TRUE(_users.IsCapabilitySupported(XN_CAPABILITY_MIRROR));
    EXPECT_FALSE(_users.IsCapabilitySupported("user::skeleton"));
    EXPECT_FALSE(_users.IsCapabilitySupported(XN_CAPABILITY_POSE_DETECTION));
    EXPECT_EQ(_users.GetNumberOfUsers(), 0);
    XnPoint3D centre{};
    EXPECT_EQ(_users.GetCoM(1, centre), XN_STATUS_ERROR);

    xn::SceneMetaData pixels;
    EXPECT_EQ(xnGetUserPixels(_users, 26, pixels.GetUnderlying()), XN_STATUS_ERROR);
    ASSERT_EQ(xnGetUserPixels(_users, 0, pixels.GetUnderlying()), XN_STATUS_OK);
    EXPECT_EQ(pixels.XRes(), 640u);
    EXPECT_EQ(pixels.YRes(), 480u);

    EXPECT_EQ(_users.GetMirrorCap().IsMirrored(), FALSE);
    _users.GetMirrorCap().SetMirror(TRUE);
    EXPECT_EQ(_users.GetMirrorCap().IsMirrored(), TRUE);
}

TEST_F(NodeOperations, TheGestureGeneratorListsItsGesturesAndAlwaysTerminatesTheirNames)
{
    EXPECT_THAT(names(false, 8), ElementsAre("left", "right", "down", "up", "push"));
    EXPECT_THAT(names(false, 3), ElementsAre("left", "right", "down"));
    EXPECT_THAT(names(false, 8, 5), ElementsAre("left", "righ", "down", "up", "push"));

    EXPECT_EQ(_gestures.RemoveGesture("push"), XN_STATUS_OK);
    EXPECT_EQ(_gestures.AddGesture("Click", nullptr), XN_STATUS_OK); // Unknown, and no matter.
    EXPECT_FALSE(_gestures.IsGestureAvailable("push"));
    EXPECT_FALSE(_gestures.IsGestureAvailable("Click"));
    EXPECT_THAT(names(true, 8), ElementsAre("left", "right", "down", "up"));
    EXPECT_THAT(names(true, 0), ElementsAre());
    _gestures.AddGesture("push", nullptr);
    EXPECT_TRUE(_gestures.IsGestureAvailable("push"));
}

struct HandEvents {
    std::vector<std::string> seen;
};

void XN_CALLBACK_TYPE onCreate(xn::HandsGenerator&, XnUserID hand, const XnPoint3D* at, XnFloat,
                               void* cookie)
{
    static_cast<HandEvents*>(cookie)->seen.push_back(
        "create " + std::to_string(hand) + " at " + std::to_string(static_cast<int>(at->X)) + ',' +
        std::to_string(static_cast<int>(at->Y)) + ',' + std::to_string(static_cast<int>(at->Z)));
}

void XN_CALLBACK_TYPE onDestroy(xn::HandsGenerator&, XnUserID hand, XnFloat, void* cookie)
{
    static_cast<HandEvents*>(cookie)->seen.push_back("destroy " + std::to_string(hand));
}

TEST_F(NodeOperations, TheHandsGeneratorRaisesWhatItIsAskedFor)
{
    HandEvents events;
    XnCallbackHandle handle = nullptr;
    ASSERT_EQ(_hands.RegisterHandCallbacks(onCreate, nullptr, onDestroy, &events, handle),
              XN_STATUS_OK);
    EXPECT_EQ(_hands.StartTracking({100, 200, 1500}), XN_STATUS_OK);
    EXPECT_EQ(_hands.StopTracking(3), XN_STATUS_OK);   // A user's id, whose hands are 6 and 7.
    EXPECT_EQ(_hands.StopTrackingAll(), XN_STATUS_OK); // There is nobody.
    EXPECT_EQ(_hands.SetSmoothing(0.5f), XN_STATUS_OK);
    _hands.UnregisterHandCallbacks(handle);
    _hands.StartTracking({1, 2, 3});
    EXPECT_THAT(events.seen, ElementsAre("create 0 at 100,200,1500", "destroy 6", "destroy 7"));

    // With no handler at all nothing is registered, and that is no failure.
    EXPECT_EQ(xnRegisterHandCallbacks(_hands, nullptr, nullptr, nullptr, &events, &handle),
              XN_STATUS_OK);
}

TEST_F(NodeOperations, AFrameLargerThanItsModeIsReadOnlyAsFarAsTheModeGoes)
{
    ASSERT_EQ(_sensor.context().StartGeneratingAll(), XN_STATUS_OK);
    // A depth node whose pixels outgrow the mode that it describes, as after a change of mode.
    _sensor.play(cv::Mat(960, 640, CV_16U, cv::Scalar(2000)), _users);
    xn::SceneMetaData pixels;
    _users.GetUserPixels(0, pixels);
    EXPECT_EQ(pixels.XRes(), 640u);
    EXPECT_EQ(pixels.YRes(), 480u);
}

TEST_F(NodeOperations, AFrameThatFallsShortOfAGrownCropIsReadOnlyAsFarAsItGoes)
{
    xn::SceneAnalyzer analyzer;
    ASSERT_EQ(analyzer.Create(_sensor.context()), XN_STATUS_OK); // The user generator's own.
    xn::CroppingCapability cropping = _sensor.depth().GetCroppingCap();
    ASSERT_EQ(_sensor.context().StartGeneratingAll(), XN_STATUS_OK);
    const cv::Mat taken(200, 160, CV_16U, cv::Scalar(2000));
    // The depth node takes turns with two buffers, one as large as its mode and one as large as the
    // frame: the short frame lands in each of them once.
    for (const int leadingFrames : {1, 2}) {
        SCOPED_TRACE(leadingFrames);
        ASSERT_EQ(cropping.SetCropping({TRUE, 0, 0, 160, 200}), XN_STATUS_OK);
        for (int i = 0; i < leadingFrames; ++i)
            _sensor.play(taken, _users);

        // Two frames come before the next update, and the crop grows between them; the second
        // was taken before that, so the runtime describes its 200 rows with the new crop's 400.
        _sensor.show(taken);
        ASSERT_EQ(cropping.SetCropping({TRUE, 0, 0, 320, 400}), XN_STATUS_OK);
        _sensor.show(taken);
        ASSERT_EQ(_sensor.context().WaitNoneUpdateAll(), XN_STATUS_OK);
        waitForWorker(_users);

        xn::DepthMetaData depth;
        _sensor.depth().GetMetaData(depth);
        ASSERT_LT(depth.DataSize(), depth.XRes() * depth.YRes() * sizeof(XnDepthPixel));
        EXPECT_EQ(analyzer.GetFrameID(), depth.FrameID());
        EXPECT_EQ(_users.GetFrameID(), depth.FrameID());
        xn::SceneMetaData pixels;
        _users.GetUserPixels(0, pixels);
        EXPECT_EQ(pixels.XRes(), 640u);
        EXPECT_EQ(pixels.YRes(), 480u);
        EXPECT_EQ(_users.GetNumberOfUsers(), 0);
    }
}

TEST_F(NodeOperations, ANewModeOfTheSceneReachesTheUsersLabels)
{
    xn::SceneAnalyzer analyzer;
    ASSERT_EQ(analyzer.Create(_sensor.context()), XN_STATUS_OK); // The user generator's own.
    const XnMapOutputMode smaller{320, 240, 30};
    ASSERT_EQ(analyzer.SetMapOutputMode(smaller), XN_STATUS_OK);
    EXPECT_EQ(analyzer.GetDataSize(), 320u * 240 * sizeof(XnLabel));

    ASSERT_EQ(_sensor.context().StartGeneratingAll(), XN_STATUS_OK);
    _sensor.play(cv::Mat::zeros(240, 320, CV_16U), _users);
    xn::SceneMetaData pixels;
    _users.GetUserPixels(0, pixels);
    EXPECT_EQ(pixels.XRes(), 320u);
    EXPECT_EQ(pixels.YRes(), 240u);
    EXPECT_EQ(pixels.DataSize(), 320u * 240 * sizeof(XnLabel));

    XnPlane3D floor{};
    EXPECT_EQ(analyzer.GetFloor(floor), XN_STATUS_OK); // None yet: all 0, no NaN.
    EXPECT_EQ(floor.ptPoint.Y, 0);
    EXPECT_EQ(floor.vNormal.Y, 0);
}

} // namespace
} // namespace qel::runtime
