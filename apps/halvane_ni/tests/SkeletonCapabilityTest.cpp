/*
 * Drives a SkeletonCapability with a fake skeletonizer whose output tells where it came from: the
 * joint's number, the user's id and the size of the mask. The fixture puts the fake into a
 * pipeline and keeps a plain pointer to it, so that a test can make it fail or read its resets.
 * Most tests start tracking, feed a frame through update() and read joints back by OpenNI's calls.
 * Calibration and the joint configuration need no frame.
 */
#include "UserGenerator/SkeletonCapability.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qel::module {
namespace {

using namespace skeletonization::skeletonizer;

/// Writes, for every joint j of user u, the position (j, u, pixels of the mask), the confidence
/// j / 100 and the orientation j times the identity.
class MarkingSkeletonizer : public AbstractSkeletonizer {
public:
    void process(const cv::Mat&, const cv::Mat& userMask, const UserPtr& user) override
    {
        // Throws before anything is written, so nothing reported for this user afterwards can come
        // from this call.
        if (user->id == failingUser)
            throw std::runtime_error("broken");
        Skeleton& skeleton = *getSkeleton();
        for (int j = 0; j < JOINT_COUNT; ++j) {
            skeleton.positions[j] = {static_cast<float>(j), static_cast<float>(user->id),
                                     static_cast<float>(cv::countNonZero(userMask))};
            // Joint 0 gets confidence 0, so its confidence alone does not tell it from a cleared
            // joint.
            skeleton.confidences[j] = j / 100.0f;
            skeleton.orientations[j] = cv::Matx33f::eye() * static_cast<float>(j);
        }
    }
    void reset() override
    {
        ++resets;
        // A reset without a current record is noted as user 0, so it shows up in the list instead
        // of crashing the test.
        forgotten.push_back(getSkeleton() ? getSkeleton()->userId : 0);
    }
    void prepare(const cv::Mat&, const cv::Mat&, const UserPtr&) override {}

    int failingUser = -1;
    int resets = 0;
    std::vector<int> forgotten; ///< The user whose record was current at each reset.
};

class SkeletonCapabilityTest : public ::testing::Test {
protected:
    SkeletonCapabilityTest()
    {
        auto skeletonizer = std::make_unique<MarkingSkeletonizer>();
        // The address has to be taken before the move, which leaves the local pointer empty.
        _skeletonizer = skeletonizer.get();
        _pipeline.skeletonizer = std::move(skeletonizer);
        _capability = std::make_unique<SkeletonCapability>(_pipeline);
        _labels.rowRange(0, 2).setTo(3); // 8 pixels of user 3, 4 of user 4.
        _labels.row(2).setTo(4);
    }

    /// A frame in which the users `ids` are seen.
    void update(std::initializer_list<int> ids)
    {
        // Only the list changes with `ids`; the label map stays the same. With {3}, user 4's
        // pixels are still in the map, but user 4 counts as not seen.
        std::vector<halvane::User> users;
        for (const int id : ids)
            users.push_back({id});
        _capability->update(cv::Mat::zeros(_labels.size(), CV_16U), _labels, users);
    }

    XnSkeletonJointPosition position(XnUserID user, XnSkeletonJoint joint, XnStatus expected = 0)
    {
        // Zeroed first, so that a refused call gives the caller defined values to compare.
        XnSkeletonJointPosition result{};
        EXPECT_EQ(_capability->GetSkeletonJointPosition(user, joint, result), expected);
        return result;
    }

    config::SkeletonPipeline _pipeline;
    MarkingSkeletonizer* _skeletonizer;
    // Declared after the pipeline that it is built from, and therefore destroyed before it.
    std::unique_ptr<SkeletonCapability> _capability;
    cv::Mat _labels = cv::Mat::zeros(3, 4, CV_16U);
};

TEST_F(SkeletonCapabilityTest, ServesJointsInOpenNIsNumberingWithItsSidesExchanged)
{
    ASSERT_EQ(_capability->StartTracking(3), XN_STATUS_OK);
    EXPECT_EQ(position(3, XN_SKEL_HEAD).fConfidence, 0); // Not yet processed.
    update({3});

    // OpenNI's left is the skeletonizer's side B. A hand takes its position from the hand but its
    // orientation from the wrist, and a foot takes both from the ankle.
    const struct {
        XnSkeletonJoint joint;
        Joint position; ///< Where the position and its confidence come from.
        Joint orientation;
    } cases[] = {
        {XN_SKEL_HEAD, HEAD, HEAD},
        {XN_SKEL_LEFT_SHOULDER, SHOULDER_B, SHOULDER_B},
        {XN_SKEL_LEFT_HAND, HAND_B, WRIST_B},
        {XN_SKEL_RIGHT_HAND, HAND_A, WRIST_A},
        {XN_SKEL_LEFT_FOOT, ANKLE_B, ANKLE_B},
        {XN_SKEL_RIGHT_FOOT, ANKLE_A, ANKLE_A},
        {XN_SKEL_RIGHT_HIP, HIP_A, HIP_A},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.joint);
        const XnSkeletonJointPosition at = position(3, each.joint);
        // The fake writes the joint's own number as X, so this shows which joint was served.
        EXPECT_EQ(at.position.X, each.position);
        EXPECT_EQ(at.position.Y, 3);
        EXPECT_EQ(at.position.Z, 8); // The mask is user 3's pixels alone.
        EXPECT_FLOAT_EQ(at.fConfidence, each.position / 100.0f);

        XnSkeletonJointOrientation turn{};
        ASSERT_EQ(_capability->GetSkeletonJointOrientation(3, each.joint, turn), XN_STATUS_OK);
        // The fake's matrix is j times the identity: element 0 is j, and element 1, off the
        // diagonal, is 0.
        EXPECT_EQ(turn.orientation.elements[0], each.orientation);
        EXPECT_EQ(turn.orientation.elements[1], 0);
        // The orientation has a confidence of its own. For the left hand it is WRIST_B / 100,
        // while the position above has HAND_B / 100.
        EXPECT_FLOAT_EQ(turn.fConfidence, each.orientation / 100.0f);
    }
}

TEST_F(SkeletonCapabilityTest, ClearsTrackedUsersWhoAreNotSeenOrWhoseSkeletonFails)
{
    _capability->StartTracking(3);
    _capability->StartTracking(4);
    update({3, 4});
    EXPECT_GT(position(4, XN_SKEL_TORSO).fConfidence, 0);

    // User 4 drops out of the list but stays tracked. The joints must go back to zero, or the last
    // pose would be served as a current one.
    update({3});
    EXPECT_TRUE(_capability->IsTracking(4));
    EXPECT_EQ(position(4, XN_SKEL_TORSO).fConfidence, 0);
    EXPECT_EQ(position(4, XN_SKEL_TORSO).position.X, 0);

    _skeletonizer->failingUser = 3;
    ::testing::internal::CaptureStderr();
    update({3, 4});
    update({3, 4});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "broken\n"); // Once, not every frame.
    EXPECT_EQ(position(3, XN_SKEL_TORSO).fConfidence, 0);
    // The failure of user 3 must not keep user 4 from being processed in the same update.
    EXPECT_GT(position(4, XN_SKEL_TORSO).fConfidence, 0);
}

TEST_F(SkeletonCapabilityTest, RefusesWhatIsOutOfRange)
{
    XnSkeletonJointPosition at{};
    EXPECT_EQ(_capability->GetSkeletonJointPosition(3, XN_SKEL_HEAD, at),
              XN_STATUS_USER_IS_NOT_BEING_TRACKED);
    EXPECT_EQ(_capability->StopTracking(3), XN_STATUS_USER_IS_NOT_BEING_TRACKED);
    EXPECT_EQ(_capability->Reset(3), XN_STATUS_USER_IS_NOT_BEING_TRACKED);
    // Starting user 26 is an error, while the two questions about that user are simply answered
    // with false.
    EXPECT_EQ(_capability->StartTracking(26), XN_STATUS_ERROR);
    EXPECT_FALSE(_capability->IsTracking(26));
    EXPECT_FALSE(_capability->IsCalibrated(26));

    _capability->StartTracking(3);
    // OpenNI numbers its joints from 1 to 24, so 25 and 0 are the nearest values outside on either
    // side.
    const auto beyond = static_cast<XnSkeletonJoint>(25);
    EXPECT_EQ(_capability->GetSkeletonJointPosition(3, beyond, at), XN_STATUS_JOINT_IS_NOT_ACTIVE);
    EXPECT_EQ(_capability->SetJointActive(beyond, FALSE), XN_STATUS_BAD_PARAM);
    EXPECT_FALSE(_capability->IsJointAvailable(static_cast<XnSkeletonJoint>(0)));
    EXPECT_FALSE(_capability->IsJointAvailable(beyond));
    EXPECT_TRUE(_capability->IsJointAvailable(XN_SKEL_RIGHT_FOOT));
    EXPECT_EQ(_capability->SetSkeletonProfile(XN_SKEL_PROFILE_UPPER), XN_STATUS_BAD_PARAM);

    // Stopping forgets the skeletonizer's own memory; a reset keeps the user tracked.
    EXPECT_EQ(_capability->Reset(3), XN_STATUS_OK);
    EXPECT_TRUE(_capability->IsTracking(3));
    EXPECT_EQ(_capability->StopTracking(3), XN_STATUS_OK);
    EXPECT_FALSE(_capability->IsTracking(3));
    // One reset comes from Reset and one from StopTracking. The calls refused above, when user 3
    // was not tracked, never reached the skeletonizer.
    EXPECT_EQ(_skeletonizer->resets, 2);
}

TEST_F(SkeletonCapabilityTest, ResettingOrStoppingAUserForgetsNoOtherUsersPast)
{
    _capability->StartTracking(3);
    _capability->StartTracking(4);
    update({3, 4}); // User 4's record is the last that the skeletonizer wrote.
    EXPECT_EQ(_capability->Reset(3), XN_STATUS_OK);
    EXPECT_EQ(_capability->StopTracking(3), XN_STATUS_OK);
    // Each reset must run with user 3's record as the current one. With the record left over from
    // the update, a 4 would stand here and user 4's past would be lost.
    EXPECT_THAT(_skeletonizer->forgotten, ::testing::ElementsAre(3, 3));
}

void XN_CALLBACK_TYPE countChange(void* cookie)
{
    // The cookie is the address of the test's own counter, which has to outlive the registration.
    ++*static_cast<int*>(cookie);
}

TEST_F(SkeletonCapabilityTest, CountsActiveJointsAndListsExactlyThatMany)
{
    int changes = 0;
    XnCallbackHandle handle = nullptr;
    _capability->RegisterToJointConfigurationChange(countChange, &changes, handle);

    XnSkeletonJoint joints[25];
    // The count must match the number of active joints exactly: 25 is refused while 24 are active,
    // although the array has room.
    XnUInt16 count = 25;
    EXPECT_EQ(_capability->EnumerateActiveJoints(joints, count), XN_STATUS_ERROR);
    count = 24;
    ASSERT_EQ(_capability->EnumerateActiveJoints(joints, count), XN_STATUS_OK);
    EXPECT_EQ(joints[0], XN_SKEL_HEAD);
    EXPECT_EQ(joints[23], XN_SKEL_RIGHT_FOOT);

    // Joint 0 is no joint, and turning it off or on changes no count.
    _capability->SetJointActive(static_cast<XnSkeletonJoint>(0), FALSE);
    _capability->SetJointActive(XN_SKEL_LEFT_HAND, FALSE);
    _capability->SetJointActive(XN_SKEL_LEFT_HAND, FALSE);
    // Three calls give three notices, also for joint 0 and for the repeated switch-off, while the
    // number of active joints falls only from 24 to 23.
    EXPECT_EQ(changes, 3);
    count = 23;
    ASSERT_EQ(_capability->EnumerateActiveJoints(joints, count), XN_STATUS_OK);
    // Later joints move up to close the gap: the fingertip, joint 10, was at index 9 and takes the
    // left hand's index 8.
    EXPECT_EQ(joints[8], XN_SKEL_LEFT_FINGERTIP);

    _capability->StartTracking(3);
    // The helper itself checks the status here. A joint that is off is refused even for a tracked
    // user, and the other hand still answers.
    position(3, XN_SKEL_LEFT_HAND, XN_STATUS_JOINT_IS_NOT_ACTIVE);
    position(3, XN_SKEL_RIGHT_HAND);
    _capability->UnregisterFromJointConfigurationChange(handle);
}

// One log for all the callbacks, so that their order shows across three separate registrations.
struct Calls {
    std::string order;
};

void XN_CALLBACK_TYPE onStart(XnUserID user, void* cookie)
{
    static_cast<Calls*>(cookie)->order += "start" + std::to_string(user) + ' ';
}
void XN_CALLBACK_TYPE onEnd(XnUserID, XnBool success, void* cookie)
{
    static_cast<Calls*>(cookie)->order += success ? "end " : "failed ";
}
void XN_CALLBACK_TYPE onProgress(XnUserID, XnCalibrationStatus status, void* cookie)
{
    static_cast<Calls*>(cookie)->order += "progress" + std::to_string(status) + ' ';
}
void XN_CALLBACK_TYPE onComplete(XnUserID, XnCalibrationStatus status, void* cookie)
{
    static_cast<Calls*>(cookie)->order += "complete" + std::to_string(status);
}

TEST_F(SkeletonCapabilityTest, CompletesACalibrationBeforeTheRequestReturns)
{
    Calls calls;
    XnCallbackHandle handles[3] = {};
    _capability->RegisterCalibrationCallbacks(onStart, onEnd, &calls, handles[0]);
    _capability->RegisterToCalibrationInProgress(onProgress, &calls, handles[1]);
    _capability->RegisterToCalibrationComplete(onComplete, &calls, handles[2]);
    // User 7 is not tracked and no frame has been fed, yet the calibration succeeds, and all its
    // callbacks have come when the call returns.
    EXPECT_EQ(_capability->RequestCalibration(7, FALSE), XN_STATUS_OK);
    EXPECT_EQ(calls.order, "start7 progress0 end complete0");
    // A finished calibration does not start tracking; that takes a StartTracking call.
    EXPECT_FALSE(_capability->IsTracking(7));

    _capability->UnregisterCalibrationCallbacks(handles[0]);
    _capability->UnregisterFromCalibrationInProgress(handles[1]);
    _capability->UnregisterFromCalibrationComplete(handles[2]);
    calls.order.clear();
    _capability->RequestCalibration(7, FALSE);
    EXPECT_EQ(calls.order, "");
}

} // namespace
} // namespace qel::module
