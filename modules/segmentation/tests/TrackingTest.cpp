#include "motion/MotionAssociation.h"
#include "tracking/UserTracker.h"

#include <gtest/gtest.h>

namespace qel::segmentation {
namespace {

/// A standing person's component around `mean`, 400 mm wide and deep and 1600 mm tall.
ComponentInfo componentAt(int index, const cv::Point3f& mean, int pixelCount = 6000)
{
    ComponentInfo component;
    component.index = index;
    component.pixelCount = pixelCount;
    component.mean = mean;
    component.box.include(mean - cv::Point3f(200, 800, 200));
    component.box.include(mean + cv::Point3f(200, 800, 200));
    return component;
}

TEST(UserTracker, GivesNewcomersTheSmallestFreeIdsWhileThereAreAny)
{
    UserTracker tracker(4);
    HumanList frameList;
    tracker.update({componentAt(1, {-1500, 0, 2500}), componentAt(2, {0, 0, 2500}),
                    componentAt(3, {1500, 0, 2500})},
                   frameList, 1000);
    ASSERT_EQ(frameList.size(), 3u);
    EXPECT_EQ(frameList[0]->id, 1);
    EXPECT_EQ(frameList[1]->id, 2);
    EXPECT_EQ(frameList[2]->id, 3);

    tracker.erase(2);
    frameList.clear();
    // Nobody moves, and two more come, for whom there is a single id left.
    tracker.update({componentAt(1, {-1500, 0, 2500}), componentAt(2, {1500, 0, 2500}),
                    componentAt(3, {0, 0, 3500}), componentAt(4, {-3000, 0, 3500})},
                   frameList, 1000);
    ASSERT_EQ(frameList.size(), 3u);
    EXPECT_EQ(frameList[0]->id, 1);
    EXPECT_EQ(frameList[1]->id, 3);
    EXPECT_EQ(frameList[2]->id, 2);
    EXPECT_EQ(tracker.humans().size(), 3u);
}

TEST(UserTracker, KeepsNewcomersOffARemovedPersonsPlaceForThirtyUpdates)
{
    UserTracker tracker(100);
    tracker.rememberBox(componentAt(0, {0, 0, 2500}).box);
    for (int update = 1; update <= 30; ++update) {
        HumanList frameList;
        tracker.update({componentAt(1, {100, 0, 2500})}, frameList, 1000);
        EXPECT_EQ(frameList.empty(), update < 30) << update;
    }
}

// Two people whose pixels run into one component take their predicted centres, but somebody
// who has not been followed yet has no prediction to take.
TEST(MotionAssociation, LeavesPeopleWithoutAPredictionWhereTheyAre)
{
    Components components(100);
    components.records.push_back(componentAt(1, {0, 0, 2500}, 10));
    components.componentOfLabel[1].cast(1);
    components.componentOfLabel[2].cast(1);

    UserTracker tracker(100);
    HumanInfo followed;
    followed.id = 1;
    followed.center = {-100, 0, 2500};
    followed.predictedCenter = {-80, 0, 2500};
    HumanInfo unfollowed;
    unfollowed.id = 2;
    unfollowed.center = {150, 50, 2600};
    tracker.humans() = {followed, unfollowed};

    MotionAssociation association(components, tracker, {2000, 50, 1000});
    association.associate();
    EXPECT_EQ(tracker.humans().front().center, followed.predictedCenter);
    EXPECT_EQ(tracker.humans().back().center, unfollowed.center);
    EXPECT_EQ(association.frameList().size(), 2u);
}

} // namespace
} // namespace qel::segmentation
