/*
 * Tests the floor detector by itself, on rendered rooms whose true floor is known from the
 * camera's mounting. Depth maps are scaled to the working size before they reach the detector,
 * while its parameters come from the full-size camera. A detected floor is a point and a normal,
 * which are either compared with the truth or passed back to cut the floor out of a depth map.
 */
#include "RenderedRoom.h"

#include "floor/FloorDetector3D.h"
#include "resolution/WorkingSize.h"

#include <gmock/gmock.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdlib>
#include <ostream>

namespace qel::segmentation_experimental {
namespace {

struct Mounting {
    cv::Size size;
    float heightMm;
    float pitchDegrees;
};

// Lets SCOPED_TRACE name the mounting at which an expectation failed.
std::ostream& operator<<(std::ostream& out, const Mounting& mounting)
{
    return out << mounting.size << " at " << mounting.heightMm << " mm, pitch "
               << mounting.pitchDegrees;
}

// Nearest-neighbour scaling keeps holes at 0 and does not blend depths across edges.
cv::Mat1w toWorkingSize(const cv::Mat& depth)
{
    cv::Mat1w working;
    cv::resize(depth, working, workingSize(depth.size()), 0, 0, cv::INTER_NEAREST);
    return working;
}

/// Millimetres above the floor of every pixel of a noiseless depth map; NaN where nothing is seen.
cv::Mat1f heightsAboveFloor(const scene::Camera& camera, const cv::Mat1w& depth)
{
    const double f = camera.focalLength();
    // NaN fails both `< 15` and `> 100`, so pixels without depth end up in neither mask of the
    // cutting test.
    cv::Mat1f heights(depth.size(), NAN);
    for (int row = 0; row < depth.rows; ++row) {
        for (int col = 0; col < depth.cols; ++col) {
            if (const float z = depth(row, col)) {
                // Undoes the pinhole projection around the image centre. With f = 500, column 420
                // of 640 at depth 2000 lies (420 - 320) * 2000 / 500 = 400 to the side. The row is
                // subtracted the other way round because y points up.
                const cv::Point3f point((col - depth.cols / 2.0) * z / f,
                                        (depth.rows / 2.0 - row) * z / f, z);
                heights(row, col) = camera.toRoom(point).y;
            }
        }
    }
    return heights;
}

FloorError detectedFloorError(const FloorDetector3D& detector, const scene::Camera& camera)
{
    cv::Vec3f point, normal;
    detector.getFloor(point.val, normal.val);
    return floorError(point, normal, camera);
}

// Covers several image sizes, heights and pitches, as the floor fills a different part of the
// image in each.
TEST(Floor, IsFoundFromAnyUsualMounting)
{
    const scene::Noise noise{5, 0};
    for (const Mounting mounting :
         {Mounting{{640, 480}, 800, 0}, Mounting{{640, 480}, 1000, 10},
          Mounting{{640, 480}, 1200, 20}, Mounting{{1280, 720}, 1000, 0},
          Mounting{{1280, 720}, 1200, 15}, Mounting{{640, 360}, 900, 5}}) {
        SCOPED_TRACE(mounting);
        const scene::Scene scene(
            scene::Camera{mounting.size, mounting.heightMm, mounting.pitchDegrees});
        FloorDetector3D detector(paramsOf(scene.camera()));
        const cv::Mat room = scene.render().depth;
        // The frame number goes into the noise, so the detector sees five different versions of
        // the same room.
        for (int frame = 0; frame < 5; ++frame)
            detector.detect(toWorkingSize(scene::withNoise(room, frame, noise)));

        const FloorError floor = detectedFloorError(detector, scene.camera());
        // Without a floor the errors below would mean nothing, so the test stops here.
        ASSERT_TRUE(floor.found);
        EXPECT_NEAR(floor.heightMm, 0, 40);
        EXPECT_LT(floor.angleDegrees, 2);
    }
}

TEST(Floor, CutsTheFloorAndNothingHigher)
{
    for (const Mounting mounting : {Mounting{{640, 480}, 1000, 0}, Mounting{{640, 480}, 1200, 15},
                                    Mounting{{1280, 720}, 900, 5}}) {
        SCOPED_TRACE(mounting);
        scene::Room room;
        room.boxes.push_back({{600, 0, 2200}, {1200, 150, 2800}}); // A low step.
        const scene::Scene scene(
            scene::Camera{mounting.size, mounting.heightMm, mounting.pitchDegrees}, room);
        const scene::Frame frame = scene.render(scene::Person{{-300, 2600}});
        FloorDetector3D detector(paramsOf(scene.camera()));
        for (int i = 0; i < 5; ++i)
            detector.detect(toWorkingSize(scene::withNoise(frame.depth, i, {5, 0})));
        cv::Vec3f point, normal;
        detector.getFloor(point.val, normal.val);

        // Noise number 9 is none of those used for detection, so the cut is tried on a frame that
        // the detector has not seen.
        cv::Mat1w working = toWorkingSize(scene::withNoise(frame.depth, 9, {5, 0}));
        cv::Mat1f workingHeights;
        // The heights come from the noiseless frame but are scaled just like `working`, so that
        // the masks match pixel by pixel.
        cv::resize(heightsAboveFloor(scene.camera(), frame.depth), workingHeights, working.size(),
                   0, 0, cv::INTER_NEAREST);
        detector.cutFloor(working, point.val, normal.val);

        // Below 15 mm at least 95% must go, and above 100 mm nothing may. The range between is not
        // judged, since noise and a small tilt can decide it either way. The top of the step, at
        // 150 mm, must stay.
        const cv::Mat floor = workingHeights < 15;
        const cv::Mat high = workingHeights > 100;
        const cv::Mat cut = working == 0;
        EXPECT_GE(cv::countNonZero(floor & cut), 0.95 * cv::countNonZero(floor));
        EXPECT_EQ(cv::countNonZero(high & cut), 0);
        // An empty mask would let the check before it pass without testing anything.
        EXPECT_GT(cv::countNonZero(high), 0);
    }
}

TEST(Floor, IsNotFoundWithoutOne)
{
    FloorDetector3D detector(paramsOf(scene::Camera{}));
    // A flat wall at one depth, a frame with no depth at all and a single pixel.
    for (const cv::Mat1w& depth : {cv::Mat1w(96, 128, uint16_t(2000)),
                                   cv::Mat1w(96, 128, uint16_t(0)), cv::Mat1w(1, 1, 3000)}) {
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_FALSE(detector.detect(depth));
        // Starts at ones to show that `getFloor` writes zeros and does not just leave its
        // arguments alone.
        cv::Vec3f point(1, 1, 1), normal(1, 1, 1);
        detector.getFloor(point.val, normal.val);
        EXPECT_EQ(point, cv::Vec3f());
        EXPECT_EQ(normal, cv::Vec3f());
    }

    // A zero normal stands for no floor, and cuts nothing.
    cv::Mat1w depth(96, 128, uint16_t(1500));
    const float zeros[3] = {0, 0, 0};
    detector.cutFloor(depth, zeros, zeros);
    EXPECT_EQ(cv::countNonZero(depth != 1500), 0);
}

TEST(Floor, DrawsFromItsOwnRandomNumbers)
{
    const scene::Scene scene(scene::Camera{{640, 480}, 1100, 8});
    const cv::Mat room = toWorkingSize(scene::withNoise(scene.render().depth, 1));

    // Notes the first number that follows this seed, then seeds again. If the constructors or
    // `detect` drew from the C generator or reseeded it, the last expectation would see another
    // number.
    std::srand(12345);
    const int expected = std::rand();
    std::srand(12345);
    FloorDetector3D first(paramsOf(scene.camera()));
    FloorDetector3D second(paramsOf(scene.camera()));
    std::array<cv::Vec3f, 4> floors;
    ASSERT_TRUE(first.detect(room));
    ASSERT_TRUE(second.detect(room));
    first.getFloor(floors[0].val, floors[1].val);
    second.getFloor(floors[2].val, floors[3].val);
    // Exact equality: two new detectors must make the same draws on the same frame.
    EXPECT_EQ(floors[0], floors[2]);
    EXPECT_EQ(floors[1], floors[3]);
    EXPECT_EQ(std::rand(), expected);
}

} // namespace
} // namespace qel::segmentation_experimental
