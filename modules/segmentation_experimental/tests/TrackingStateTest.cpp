#include "tracking/IssueTracker.h"
#include "tracking/TrackingInfo.h"

#include <gmock/gmock.h>

namespace qel::segmentation_experimental {
namespace {

SegmentPtr segmentAt(cv::Point pixel, const cv::Point3f& center)
{
    auto segment = std::make_shared<DepthSegment>();
    segment->registerPixel(pixel);
    segment->pixelCount = 1;
    segment->center = center;
    segment->area = 30;
    return segment;
}

/// Starts the first frame of a 16 x 12 working depth.
void start(TrackingInfo& tracking)
{
    SegmentsInfo info;
    info.workingDepth = cv::Mat1w(12, 16, uint16_t(2000));
    tracking.beginFrame(info);
}

TEST(TrackingState, ReusesTheHighestFreeIdAndKeepsToSixUsers)
{
    TrackingInfo tracking;
    start(tracking);
    for (int i = 0; i < 3; ++i)
        tracking.createUser(segmentAt({i, 0}, {100.f * i, 0, 2000}), AssignReason::Motion);
    ASSERT_EQ(tracking.users.size(), 4u);
    const User& first = *tracking.user(1);
    EXPECT_EQ(first.position, cv::Point3f(0, 0, 2000)); // Exported before its area is trusted.
    EXPECT_EQ(tracking.labelAt({2, 0}), 3);

    tracking.removeUser(1);
    EXPECT_EQ(tracking.labelAt({0, 0}), 0);
    tracking.createUser(segmentAt({5, 5}, {}), AssignReason::Contour);
    EXPECT_NE(tracking.user(1), nullptr);

    tracking.removeUser(2);
    tracking.removeUser(3);
    tracking.createUser(segmentAt({6, 6}, {}), AssignReason::Contour);
    EXPECT_NE(tracking.user(3), nullptr);
    EXPECT_EQ(tracking.user(2), nullptr);

    for (int i = 0; i < 4; ++i)
        tracking.createUser(segmentAt({i, 9}, {}), AssignReason::Motion);
    EXPECT_EQ(tracking.users.size(), 7u);
    const SegmentPtr seventh = segmentAt({9, 9}, {});
    seventh->candidateFrames = seventh->moveFrames = seventh->contourHits = 2;
    tracking.createUser(seventh, AssignReason::Motion);
    EXPECT_EQ(seventh->userId, 0);
    EXPECT_FALSE(seventh->assigned);
    EXPECT_EQ(seventh->candidateFrames + seventh->moveFrames + seventh->contourHits, 0);
    EXPECT_EQ(tracking.users.size(), 7u);

    tracking.reset();
    start(tracking);
    tracking.createUser(segmentAt({1, 1}, {}), AssignReason::Motion);
    EXPECT_NE(tracking.user(1), nullptr);
}

/// Gives the user one segment that touches `other` along `count` of its 100 pixels.
void touch(TrackingInfo& tracking, const SegmentPtr& other, int count)
{
    User& user = *tracking.user(1);
    const SegmentPtr own = segmentAt({0, 0}, {});
    own->userId = 1;
    own->neighbours.push_back({other, NeighbourLink::Kind::InFront, 50, count, {}, {}});
    user.segments = {own};
    user.pixelCount = 100;
}

TEST(TrackingState, RaisesAnIssueAfterThreeFramesAndForgetsItWithTheUser)
{
    TrackingInfo tracking;
    start(tracking);
    tracking.createUser(segmentAt({0, 0}, {}), AssignReason::Motion);
    const SegmentPtr leftBorder = std::make_shared<DepthSegment>();
    leftBorder->id = leftBorder->userId = LEFT_BORDER;
    const SegmentPtr someoneInFront = segmentAt({3, 3}, {});
    someoneInFront->userId = 2;

    IssueTracker issues;
    const auto frame = [&](int borderContact, int frontContact) {
        touch(tracking, leftBorder, borderContact);
        tracking.user(1)->segments.front()->neighbours.push_back(
            {someoneInFront, NeighbourLink::Kind::InFront, 50, frontContact, {}, {}});
        issues.update(tracking);
        const User& user = *tracking.user(1);
        return std::pair(user.borders.left, user.occluded);
    };
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(true, true));
    EXPECT_EQ(frame(0, 2), std::pair(true, true)); // Still above in the last three.
    EXPECT_EQ(frame(0, 0), std::pair(true, true));
    EXPECT_EQ(frame(0, 0), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(false, false));

    // The next person with this id has no past.
    issues.forget(1);
    tracking.removeUser(1);
    tracking.createUser(segmentAt({0, 0}, {}), AssignReason::Motion);
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(true, true));
}

} // namespace
} // namespace qel::segmentation_experimental
