/*
 * Checks the state that tracking carries from frame to frame, and the steps that change it, on
 * hand-made segments instead of rendered depth. Most tests begin a frame on a `TrackingInfo`,
 * create users from one-pixel segments, overwrite just the fields that the step under test needs,
 * and run that step once or for several frames. Results are read back from the users, the segments
 * and the label map, which have to agree on who owns a pixel. A frame has to be begun before users
 * are created; the splitter test does without one and fills in the label map itself.
 */
#include "tracking/IssueTracker.h"
#include "tracking/TrackingInfo.h"
#include "tracking/matching/SegmentMatcher.h"
#include "tracking/matching/SuperpixelSplitter.h"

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
    // `cv::Mat1w` takes rows first, while the pixels in these tests are `cv::Point`, column first:
    // x has to stay below 16 and y below 12.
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
    // Three users make four entries: ids count from 1 and index the list directly.
    ASSERT_EQ(tracking.users.size(), 4u);
    const User& first = *tracking.user(1);
    EXPECT_EQ(first.position, cv::Point3f(0, 0, 2000)); // Exported before its area is trusted.
    EXPECT_EQ(tracking.labelAt({2, 0}), 3);

    tracking.removeUser(1);
    EXPECT_EQ(tracking.labelAt({0, 0}), 0);
    tracking.createUser(segmentAt({5, 5}, {}), AssignReason::Contour);
    EXPECT_NE(tracking.user(1), nullptr);

    // Ids 2 and 3 are both free now. The next user gets 3, so a gap is filled from the top, and
    // before the list grows.
    tracking.removeUser(2);
    tracking.removeUser(3);
    tracking.createUser(segmentAt({6, 6}, {}), AssignReason::Contour);
    EXPECT_NE(tracking.user(3), nullptr);
    EXPECT_EQ(tracking.user(2), nullptr);

    // Users 1 and 3 are present, so these four make six: one fills the gap at 2, the others become
    // 4, 5 and 6, and the list ends at seven entries.
    for (int i = 0; i < 4; ++i)
        tracking.createUser(segmentAt({i, 9}, {}), AssignReason::Motion);
    EXPECT_EQ(tracking.users.size(), 7u);
    const SegmentPtr seventh = segmentAt({9, 9}, {});
    // The counters start above zero so that the check below can tell that a refused segment loses
    // its candidate history, and not just that it had none.
    seventh->candidateFrames = seventh->moveFrames = seventh->contourHits = 2;
    tracking.createUser(seventh, AssignReason::Motion);
    EXPECT_EQ(seventh->userId, 0);
    EXPECT_FALSE(seventh->assigned);
    EXPECT_EQ(seventh->candidateFrames + seventh->moveFrames + seventh->contourHits, 0);
    EXPECT_EQ(tracking.users.size(), 7u);

    // `reset` has to drop the entries, not merely free them: with six free ids, the highest-first
    // rule would hand out 6 here instead of 1.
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
    // Replaces the segments of the previous call, so contacts do not add up over the frames.
    user.segments = {own};
    user.pixelCount = 100;
}

TEST(TrackingState, RaisesAnIssueAfterThreeFramesAndForgetsItWithTheUser)
{
    TrackingInfo tracking;
    start(tracking);
    tracking.createUser(segmentAt({0, 0}, {}), AssignReason::Motion);
    // The side of the image takes part as a neighbour like any other, a segment without pixels
    // known by its reserved id.
    const SegmentPtr leftBorder = std::make_shared<DepthSegment>();
    leftBorder->id = leftBorder->userId = LEFT_BORDER;
    const SegmentPtr someoneInFront = segmentAt({3, 3}, {});
    someoneInFront->userId = 2;

    IssueTracker issues;
    // One call is one frame. `touch` has to come first, because it builds the segment anew and the
    // neighbour in front is then added to that one.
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
    // The last three contacts are now 0, 0, 0 at the side and 2, 0, 0 in front, so both flags
    // fall. Raising them again takes three new frames, and the next two calls are not enough.
    EXPECT_EQ(frame(0, 0), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(false, false));

    // The next person with this id has no past.
    issues.forget(1);
    tracking.removeUser(1);
    tracking.createUser(segmentAt({0, 0}, {}), AssignReason::Motion);
    // This is the third call in a row with contact. Had the history of id 1 survived, both flags
    // would rise here, as they did on the third call of the test.
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(false, false));
    EXPECT_EQ(frame(1, 3), std::pair(true, true));
}

TEST(TrackingState, BoxesLeaveOutAttachedSegmentsUnlessAllAreAttached)
{
    const cv::Rect2f body(0.4f, 0.2f, 0.2f, 0.6f);
    const cv::Rect2f hand(0.65f, 0.3f, 0.05f, 0.05f);
    struct Case {
        AssignReason bodyReason, handReason;
        cv::Rect2f expected;
    };
    using R = AssignReason;
    // The union spans x from 0.4 to 0.7 and y from 0.2 to 0.8. It is computed, not written out,
    // because the boxes are compared exactly and a literal could differ by rounding.
    for (const Case& test :
         {Case{R::Contour, R::Attached, body}, Case{R::Attached, R::Attached, united(body, hand)},
          Case{R::SingleCandidate, R::ShapeMatch, united(body, hand)}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(test.bodyReason) << " "
                                        << static_cast<int>(test.handReason));
        User user;
        for (const auto& [box, reason] :
             {std::pair(body, test.bodyReason), {hand, test.handReason}}) {
            const SegmentPtr segment = segmentAt({}, {});
            segment->normRect = box;
            segment->assignReason = reason;
            user.segments.push_back(segment);
        }
        user.area = 40;
        ASSERT_TRUE(user.updateGeometry());
        EXPECT_EQ(user.normRect, test.expected);
    }
}

TEST(TrackingState, AFreeSegmentMatchedByShapeGoesToOneUserOnly)
{
    TrackingInfo tracking;
    start(tracking);
    for (int i = 0; i < 2; ++i)
        tracking.createUser(segmentAt({i, 0}, {}), AssignReason::Motion);

    // Upright and narrow, within reach of both users, who have lost their own segments.
    const SegmentPtr free = std::make_shared<DepthSegment>();
    // 16 pixels, 100 mm wide and 1400 mm high: x runs from -100 to 0, y from 600 down to -800.
    for (int row = 2; row < 10; ++row) {
        for (int col = 4; col < 6; ++col)
            free->addPixel({col, row}, {(col - 5) * 100.f, (5 - row) * 200.f, 2500.f + 5 * col}, 1);
    }
    free->area = 20;
    // The new frame leaves both users without segments; the count of 1 at the end relies on that.
    start(tracking);
    // Both users get the segment's own axes and stand 100 and 200 mm beside it, so each is a
    // plausible owner. Which one wins is left open; the test asks only that the user, the segment
    // and the label map name the same one.
    for (User* user : tracking.presentUsers()) {
        user->position = free->center + cv::Point3f(100.f * user->id, 0, 0);
        user->axes = principalAxes(covarianceOf(free->moments, free->pixelCount, free->center));
        user->referenceArea = 30;
    }
    SegmentsInfo info;
    info.segmentLabels = cv::Mat1w(12, 16, uint16_t(0));
    info.segments = {free};

    SegmentMatcher().match(info, tracking);
    const User& first = *tracking.user(1);
    const User& second = *tracking.user(2);
    ASSERT_EQ(first.segments.size() + second.segments.size(), 1u);
    const int owner = first.segments.empty() ? 2 : 1;
    EXPECT_EQ(free->userId, owner);
    EXPECT_EQ(tracking.labelAt({4, 2}), owner);
}

TEST(TrackingState, TheSplitterSeesNoNeighbourLeftOfTheFirstColumn)
{
    // Three superpixels of user 1 on the top row's right end, and below, alone in the first column,
    // one of user 2 that only the end of the row above would join to them.
    SegmentsInfo info;
    // In memory the rows follow each other, so the last pixel of the top row lies directly before
    // the first of the bottom row. Looking one element back from column 0 would find superpixel 3
    // beside superpixel 4.
    info.segmentLabels = (cv::Mat1w(2, 4) << 0, 1, 1, 1, 1, 0, 0, 0);
    info.superpixelLabels = (cv::Mat1w(2, 4) << 0, 1, 2, 3, 4, 0, 0, 0);
    info.backgroundMask = cv::Mat1b(2, 4, uint8_t(0));
    // Records are indexed by superpixel label, and 0 means none, so four superpixels need five
    // entries.
    info.superpixels.resize(5);
    DepthSegment segment;
    segment.id = 1;
    for (int index = 1; index <= 4; ++index) {
        SuperpixelRecord& superpixel = info.superpixels[index];
        const int userId = index == 4 ? 2 : 1;
        superpixel.index = index;
        superpixel.center = {100.f * index, 0, 2000};
        superpixel.pixelCount = 1;
        // Each superpixel is at distance 0 from its own user and very far from the rest, so
        // distance alone leaves no doubt about the owner.
        superpixel.userDistance.fill(1e6f);
        superpixel.userDistance[userId] = 0;
        segment.superpixels.push_back(superpixel);
    }
    for (const cv::Point pixel : {cv::Point(1, 0), {2, 0}, {3, 0}, {0, 1}})
        segment.registerPixel(pixel);

    TrackingInfo tracking;
    tracking.labels = cv::Mat1w(2, 4, uint16_t(0));
    ASSERT_TRUE(SuperpixelSplitter().split(segment, info, tracking, {1, 2}));
    // Superpixel 4 keeps user 2, and pixels outside the segment stay 0, since the whole map is
    // compared.
    const cv::Mat1w expected = (cv::Mat1w(2, 4) << 0, 1, 1, 1, 2, 0, 0, 0);
    EXPECT_EQ(cv::countNonZero(tracking.labels != expected), 0);
}

} // namespace
} // namespace qel::segmentation_experimental
