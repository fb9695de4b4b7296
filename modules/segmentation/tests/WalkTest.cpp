#include "Room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::segmentation::testing {
namespace {

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// How a tracker fared with one walker over a whole crossing.
struct Crossed {
    std::vector<int> ids;             ///< Every id reported, in the order of appearance.
    int usersInEmptyRoom = 0;         ///< Over the frames before anybody came.
    std::vector<double> overlaps;     ///< By frame of full view: the IoU of id 1.
    std::vector<double> errors;       ///< Of the centre, millimetres, over the same frames.
    std::vector<cv::Point3f> centres; ///< Of id 1, over the same frames.
    int framesUntilDropped = -1;      ///< After the walker had left the view.
};

Crossed crossOnce(const scene::Camera& camera, const utils::io::JsonNode& config)
{
    constexpr int MAX_FRAMES = 320;

    const Walk walk(camera, {Crossing{}});
    PeopleTracker tracker = walk.makeTracker(config);

    Crossed crossed;
    bool hasEntered = false;
    int leftAt = -1;
    for (int frame = 0; frame < MAX_FRAMES && crossed.framesUntilDropped < 0; ++frame) {
        const Tracked tracked = walk.track(tracker, frame);
        for (const halvane::User& user : tracked.users) {
            if (std::find(crossed.ids.begin(), crossed.ids.end(), user.id) == crossed.ids.end())
                crossed.ids.push_back(user.id);
        }
        if (frame < EMPTY_FRAMES) {
            crossed.usersInEmptyRoom += static_cast<int>(tracked.users.size());
            continue;
        }

        const scene::PersonView& truth = tracked.truth.people.at(0);
        if (isInFullView(truth, camera.size)) {
            const halvane::User* user = findUser(tracked.users, 1);
            crossed.overlaps.push_back(user ? intersectionOverUnion(tracked.labels, 1, truth.mask)
                                            : 0);
            crossed.errors.push_back(user ? cv::norm(centreOf(*user) - truth.centreOfMass) : 1e9);
            crossed.centres.push_back(user ? centreOf(*user) : cv::Point3f());
        }
        hasEntered |= truth.pixelCount > 0;
        if (hasEntered && truth.pixelCount == 0 && leftAt < 0)
            leftAt = frame;
        if (leftAt >= 0 && tracked.users.empty())
            crossed.framesUntilDropped = frame - leftAt;
    }
    return crossed;
}

// The walker swings the near arm, which a depth step of 100 mm or more cuts off the body in some
// frames, and the floor's removal takes the soles with it. Those frames fall short of the
// median, and the bounds on the worst frame allow for them.
TEST(StereoWalk, FollowsOneWalkerAtAnySize)
{
    struct Run {
        cv::Size size;
        const char* scaleFactor;
        double medianOverlap;
        double medianShiftMm; ///< From where the full size puts the walker.
    };
    // Labels enlarged from half the size lose a pixel along every edge. Scaled by 0.7, the
    // working image is 448 x 336, exactly 0.7 of the input, and its centre stays the input's.
    const Run runs[] = {{{640, 480}, "1.0", 0.93, 0},
                        {{320, 240}, "1.0", 0.93, 10},
                        {{352, 288}, "1.0", 0.93, 10},
                        {{640, 480}, "0.5", 0.9, 10},
                        {{640, 480}, "0.7", 0.89, 6}};
    std::vector<Crossed> results;
    for (const auto& [size, scaleFactor, medianOverlap, medianShiftMm] : runs) {
        SCOPED_TRACE(::testing::Message() << size << " scaled by " << scaleFactor);
        const Crossed& crossed = results.emplace_back(
            crossOnce(roomCamera(size), configuration({{"ScaleFactor", scaleFactor}})));
        EXPECT_EQ(crossed.usersInEmptyRoom, 0);
        EXPECT_EQ(crossed.ids, std::vector<int>{1});
        ASSERT_GT(crossed.overlaps.size(), 60u);
        EXPECT_GE(median(crossed.overlaps), medianOverlap);
        EXPECT_GE(*std::min_element(crossed.overlaps.begin(), crossed.overlaps.end()), 0.8);
        EXPECT_LE(median(crossed.errors), 50);
        EXPECT_LE(*std::max_element(crossed.errors.begin(), crossed.errors.end()), 130);
        // The walker counts as unseen once too little of them is left, shortly before leaving.
        EXPECT_GE(crossed.framesUntilDropped, 40);
        EXPECT_LE(crossed.framesUntilDropped, 60);
    }

    // Frame by frame, every size puts the walker where the full size does.
    for (size_t i = 1; i < results.size(); ++i) {
        SCOPED_TRACE(runs[i].size);
        ASSERT_EQ(results[i].centres.size(), results[0].centres.size());
        std::vector<double> differences;
        for (size_t frame = 0; frame < results[0].centres.size(); ++frame)
            differences.push_back(cv::norm(results[i].centres[frame] - results[0].centres[frame]));
        EXPECT_LE(median(differences), runs[i].medianShiftMm);
    }
}

TEST(StereoWalk, TellsTwoWalkersApart)
{
    const scene::Camera camera = roomCamera();
    const Walk walk(camera, {Crossing{}, Crossing{3400, 2600, EMPTY_FRAMES + 20}});
    PeopleTracker tracker = walk.makeTracker(configuration());

    int framesWithBoth = 0;
    for (int frame = 0; frame < EMPTY_FRAMES + 170; ++frame) {
        const Tracked tracked = walk.track(tracker, frame);
        for (const halvane::User& user : tracked.users)
            EXPECT_TRUE(user.id == 1 || user.id == 2) << user.id << " in frame " << frame;
        if (frame < EMPTY_FRAMES + 20)
            continue;

        const scene::PersonView& near = tracked.truth.people.at(0);
        const scene::PersonView& far = tracked.truth.people.at(1);
        const auto isNearerTo = [](const halvane::User& user, const scene::PersonView& one,
                                   const scene::PersonView& other) {
            return cv::norm(centreOf(user) - one.centreOfMass) <
                   cv::norm(centreOf(user) - other.centreOfMass);
        };
        if (!isInFullView(near, camera.size) || !isInFullView(far, camera.size))
            continue;
        const halvane::User* first = findUser(tracked.users, 1);
        const halvane::User* second = findUser(tracked.users, 2);
        if (first) {
            EXPECT_TRUE(isNearerTo(*first, near, far)) << "frame " << frame;
        }
        if (second) {
            EXPECT_TRUE(isNearerTo(*second, far, near)) << "frame " << frame;
        }
        framesWithBoth += first && second;
    }
    EXPECT_GT(framesWithBoth, 40);
}

// The Motion segmentation keeps a person's centre at the height at which it found them, and the
// walker, who comes in piecemeal from the side, is no exception. Entering, they also clear the
// background at their feet, where a second user shows up and stays for a while. So the test is
// of the one user nearest the walker, seen from above.
TEST(MotionWalk, FollowsAWalkerWithOrWithoutAFloorDetector)
{
    for (const char* floorDetector : {"\"FloorDetector\"", "\"none\""}) {
        SCOPED_TRACE(floorDetector);
        const scene::Camera camera = roomCamera();
        const Walk walk(camera, {Crossing{}});
        PeopleTracker tracker = walk.makeTracker(
            configuration({{"Type", "\"MotionSegmentation\""}, {"FloorDetector", floorDetector}}));

        std::vector<int> ids;
        std::vector<double> overlaps;
        for (int frame = 0; frame < EMPTY_FRAMES + 140; ++frame) {
            const Tracked tracked = walk.track(tracker, frame);
            if (frame < EMPTY_FRAMES) {
                EXPECT_TRUE(tracked.users.empty()) << frame;
            }
            if (tracked.truth.people.empty() || !isInFullView(tracked.truth.people[0], camera.size))
                continue;

            const scene::PersonView& truth = tracked.truth.people[0];
            const halvane::User* nearest = nullptr;
            float error = std::numeric_limits<float>::infinity();
            for (const halvane::User& user : tracked.users) {
                const cv::Point3f offset = centreOf(user) - truth.centreOfMass;
                if (const float distance = std::hypot(offset.x, offset.z); distance < error) {
                    error = distance;
                    nearest = &user;
                }
            }
            ASSERT_TRUE(nearest) << frame;
            EXPECT_LT(error, 50) << frame;
            ids.push_back(nearest->id);
            overlaps.push_back(intersectionOverUnion(tracked.labels, nearest->id, truth.mask));
        }
        ASSERT_GT(overlaps.size(), 60u);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), ids.front()), ids.size());
        EXPECT_GE(median(overlaps), 0.93);
        EXPECT_GE(*std::min_element(overlaps.begin(), overlaps.end()), 0.85);
    }
}

} // namespace
} // namespace qel::segmentation::testing
