/*
 * Runs the PCL and Simple segmentations, which label nobody and report no users, and checks what
 * they do instead. The first tests drive them through a whole tracker, without a display and then
 * with a viewer that records window names in shownWindows. The last calls SimpleSegmentation
 * directly and compares its candidates with the rendered person.
 */
#include "Room.h"
#include "display/Display.h"
#include "pcl/PCLSegmentation.h"
#include "simple/SimpleSegmentation.h"
#include "testing/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace qel::segmentation::testing {
namespace {

std::set<std::string> shownWindows;

// An empty image fails the test but its window is still recorded, so the comparison of names stays
// meaningful.
void recordWindow(const std::string& window, const cv::Mat& image)
{
    EXPECT_FALSE(image.empty()) << window;
    shownWindows.insert(window);
}

/// Runs `frames` frames of a walker through a tracker of `type`, and returns whether any pixel
/// was labelled or any user reported. The low threshold lets the Simple one find candidates.
bool foundAnybody(const std::string& type, int frames)
{
    const Walk walk(roomCamera({160, 120}), {Crossing{2600, -1000, 0}});
    PeopleTracker tracker =
        walk.makeTracker(configuration({{"Type", "\"" + type + "\""}, {"MOTION_THRESHOLD", "1"}}));
    bool found = false;
    for (int frame = 0; frame < frames; ++frame) {
        const Tracked tracked = walk.track(tracker, frame);
        found |= cv::countNonZero(tracked.labels) > 0 || !tracked.users.empty();
    }
    return found;
}

TEST(DiagnosticVariants, RunWithoutADisplayAndFindNobody)
{
    // The variables stay unset for the rest of the process, later tests included.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        unsetenv(variable);
    for (const char* type : {"PCLSegmentation", "SimpleSegmentation"}) {
        SCOPED_TRACE(type);
        const qel::testing::CapturedStream timings(std::cerr);
        EXPECT_FALSE(foundAnybody(type, 3));
    }
}

TEST(DiagnosticVariants, ShowTheirViews)
{
    struct Case {
        const char* type;
        std::set<std::string> windows;
    };
    const Case cases[] = {{"PCLSegmentation", {"show", "top"}},
                          {"SimpleSegmentation", {"frame", "scene"}}};
    for (const auto& [type, windows] : cases) {
        SCOPED_TRACE(type);
        // The set is shared by the cases; windows left from the one before would fail the
        // comparison.
        shownWindows.clear();
        utils::display::setViewer(recordWindow);
        const qel::testing::CapturedStream timings(std::cerr);
        foundAnybody(type, 2);
        // Uninstalled before the check, so that later tests do not record into the set.
        utils::display::setViewer(nullptr);
        EXPECT_EQ(shownWindows, windows);
    }
}

TEST(SimpleSegmentation, FindsACandidateWhereSomebodyStands)
{
    const scene::Camera camera = roomCamera();
    const scene::Frame frame = scene::Scene(camera).render(scene::Person{{400, 2600}});
    const utils::math::PointCloud cloud(640, 480, static_cast<float>(FOCAL_LENGTH));
    SegmentationSettings settings;
    settings.motionThreshold = 1;
    SimpleSegmentation segmentation(&cloud, settings, nullptr);

    cv::Mat_<short> depth;
    // The rendered depth is unsigned, while the segmentation takes signed 16-bit values.
    scene::withNoise(frame.depth, 1).convertTo(depth, CV_16S);
    cv::Mat labels = cv::Mat::zeros(depth.size(), CV_16UC1);
    // Finding a candidate must neither count as a user nor touch the labels.
    EXPECT_EQ(segmentation.process(depth, labels), 0);
    EXPECT_EQ(cv::countNonZero(labels), 0);

    const cv::Point3f truth = frame.people[0].centreOfMass;
    int near = 0;
    // Candidates are points on the ground plan: their y holds the depth, hence the comparison with
    // the truth's z. Those farther off are ignored, but two near the person would fail.
    for (const cv::Point2f& candidate : segmentation.candidates())
        near += std::abs(candidate.x - truth.x) < 200 && std::abs(candidate.y - truth.z) < 200;
    EXPECT_EQ(near, 1);
}

} // namespace
} // namespace qel::segmentation::testing
