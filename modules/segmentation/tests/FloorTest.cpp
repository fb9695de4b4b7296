#include "Room.h"
#include "floor/AdaptiveFloorDetector.h"
#include "floor/FloorDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace qel::segmentation::testing {
namespace {

using utils::math::PointCloud;

/// The detector's floor against the camera's: the angle in degrees between the normals, and the
/// difference in height in millimetres.
struct FloorError {
    double degrees;
    double heightMm;
};

FloorError errorOf(const utils::math::Plane& plane, const scene::Camera& camera)
{
    const cv::Point3f down = -camera.floorNormal();
    const double cosine = plane.normal.dot(down) / cv::norm(plane.normal);
    return {std::acos(std::min(cosine, 1.0)) * 180 / CV_PI, plane.offset + camera.heightMm};
}

cv::Mat_<short> signedDepth(const cv::Mat& depth)
{
    cv::Mat_<short> converted;
    depth.convertTo(converted, CV_16S);
    return converted;
}

/// The pixels that see something less than `heightMm` above the floor, by the noise-free depth.
cv::Mat lowMask(const scene::Camera& camera, const scene::Frame& frame, float heightMm)
{
    const PointCloud cloud(camera.size.width, camera.size.height,
                           static_cast<float>(camera.focalLength() * 640 / camera.size.width),
                           camera.size.height * 640.0 / camera.size.width);
    cv::Mat mask(camera.size, CV_8U, cv::Scalar(0));
    for (int row = 0; row < mask.rows; ++row) {
        for (int column = 0; column < mask.cols; ++column) {
            const float z = frame.depth.at<uint16_t>(row, column);
            const cv::Point3f inRoom = camera.toRoom(cloud.pointAt(column, row, z));
            mask.at<uint8_t>(row, column) = z > 0 && inRoom.y < heightMm ? 255 : 0;
        }
    }
    return mask;
}

/// A wide camera whose factors from pixels to millimetres are powers of two, so that a point put
/// at the right pixel has exactly the coordinates it is meant to have.
PointCloud exactCloud()
{
    return {1280, 960, 256};
}

/// Depth that shows in every column one point at `nearMm(column)`, from 4736 to 4863 mm away, at
/// the height `heightMm(x)` rounded to a row, and one at 4900 mm just above it. The cells of the
/// nearer band are then level with their neighbours, and those of the farther one are not.
cv::Mat_<short> nearBandOfCells(const PointCloud& cloud, const std::function<short(int)>& nearMm,
                                const std::function<float(float)>& heightMm)
{
    constexpr short FARTHER = 4900;
    cv::Mat_<short> depth = cv::Mat_<short>::zeros(cloud.size());
    const auto see = [&](int column, float y, short z) {
        depth(cloud.cy() - cvRound(y / (cloud.ky() * z)), column) = z;
    };
    for (int column = 0; column < depth.cols; ++column) {
        const short z = nearMm(column);
        const float y = heightMm(cloud.xFactor(column) * z);
        see(column, y, z);
        see(column, y, FARTHER);
    }
    return depth;
}

TEST(FloorDetector, AdoptsTheFloorOnceInTheTenthFrame)
{
    const scene::Camera camera = roomCamera();
    const scene::Scene room(camera);
    const PointCloud cloud(640, 480, static_cast<float>(FOCAL_LENGTH));
    FloorDetector detector{SegmentationSettings{}};
    detector.setPointCloud(&cloud);
    EXPECT_EQ(detector.floorChanged(), 15);

    for (int frame = 1; frame <= 40; ++frame) {
        SCOPED_TRACE(frame);
        detector.detect(signedDepth(scene::withNoise(room.render().depth, frame)));
        const FloorError error = errorOf(detector.getPlane(), camera);
        if (frame < 10) {
            EXPECT_EQ(detector.getPlane().offset, -10000);
            EXPECT_EQ(detector.floorChanged(), 15 - frame);
        } else {
            EXPECT_LT(error.degrees, 1);
            EXPECT_LT(std::abs(error.heightMm), 30);
            EXPECT_EQ(detector.floorChanged(), std::max(15 - (frame - 10), 0));
        }
    }
}

TEST(FloorDetector, NeverTakesAPlaneLessThanHalfAMetreBelowTheCamera)
{
    scene::Camera camera = roomCamera();
    camera.heightMm = 400;
    const scene::Scene room(camera);
    const PointCloud cloud(640, 480, static_cast<float>(FOCAL_LENGTH));
    FloorDetector detector{SegmentationSettings{}};
    detector.setPointCloud(&cloud);
    for (int frame = 1; frame <= 20; ++frame)
        detector.detect(signedDepth(scene::withNoise(room.render().depth, frame)));
    EXPECT_EQ(detector.getPlane().offset, -10000);
}

// Every candidate lies at one depth, so every plane through three of them is upright: a wall
// that faces the camera.
TEST(FloorDetector, NeverTakesAnUprightPlane)
{
    const PointCloud cloud = exactCloud();
    const auto height = [](float x) {
        const float across = (x - 1000) / 6000;
        return -900 - 2000 * across * across;
    };
    const auto nearMm = [](int) { return short{4750}; };
    const cv::Mat_<short> depth = nearBandOfCells(cloud, nearMm, height);
    FloorDetector detector{SegmentationSettings{}};
    detector.setPointCloud(&cloud);
    for (int frame = 1; frame <= 20; ++frame)
        detector.detect(depth);
    EXPECT_EQ(detector.getPlane().offset, -10000);
}

// A level floor never meets the optical axis, so its point is the one below the camera.
TEST(FloorDetector, PlacesALevelFloorBelowTheCamera)
{
    constexpr float HEIGHT_MM = 890.625f; // Seen exactly from rows 95 and 96 below the centre.
    const PointCloud cloud = exactCloud();
    const auto nearMm = [](int column) { return short(column % 2 == 0 ? 4800 : 4750); };
    const cv::Mat_<short> depth = nearBandOfCells(cloud, nearMm, [&](float) { return -HEIGHT_MM; });
    FloorDetector detector{SegmentationSettings{}};
    detector.setPointCloud(&cloud);
    for (int frame = 1; frame <= 10; ++frame)
        detector.detect(depth);

    const cv::Point3f unset(7, 7, 7);
    cv::Point3f point = unset, normal = unset;
    detector.getFloor(point, normal);
    EXPECT_EQ(normal, cv::Point3f(0, -1, 0));
    EXPECT_EQ(point, cv::Point3f(0, -HEIGHT_MM, 0));
    point = normal = unset;
    detector.getFloorProjective(point, normal);
    EXPECT_EQ(point, unset);
    EXPECT_EQ(normal, unset);
}

// The sizes other than 640 leave a band of columns that is narrower than 8. The steeper camera
// sees the floor near enough that its image row changes fast with depth.
TEST(FloorDetectors, RemoveTheFloorAndKeepThePerson)
{
    struct View {
        cv::Size size;
        double pitchRadians;
    };
    for (const auto& [size, pitchRadians] :
         {View{{640, 480}, 0.15}, View{{324, 243}, 0.15}, View{{644, 480}, 0.3}}) {
        const scene::Camera camera = roomCamera(size, pitchRadians);
        const scene::Scene room(camera);
        const PointCloud cloud(size.width, size.height, static_cast<float>(FOCAL_LENGTH));
        std::unique_ptr<IFloorDetector> detectors[] = {
            std::make_unique<FloorDetector>(SegmentationSettings{}),
            std::make_unique<AdaptiveFloorDetector>()};

        for (const auto& detector : detectors) {
            SCOPED_TRACE(::testing::Message()
                         << size << " at " << pitchRadians
                         << (&detector == &detectors[0] ? " plane" : " adaptive"));
            detector->setPointCloud(&cloud);
            for (int frame = 1; frame <= 12; ++frame)
                detector->detect(signedDepth(scene::withNoise(room.render().depth, frame)));

            const scene::Frame frame = room.render(scene::walker({-300, 2600}, 90, 500));
            cv::Mat_<short> cut;
            detector->cutFloor(signedDepth(scene::withNoise(frame.depth, 99)), cut,
                               IFloorDetector::USUAL_MARGIN);
            const cv::Mat& person = frame.people[0].mask;
            const cv::Mat floor = lowMask(camera, frame, 5) & ~person;
            // The shoes lie within the floor's thickness of 100 mm, and go with it.
            const cv::Mat body = person & ~lowMask(camera, frame, 130);
            const cv::Mat kept = cut != 0;
            EXPECT_GT(cv::countNonZero(floor), size.area() / 15);
            EXPECT_LT(cv::countNonZero(floor & kept), 0.01 * cv::countNonZero(floor));
            EXPECT_GT(cv::countNonZero(body & kept), 0.99 * cv::countNonZero(body));
            EXPECT_GT(cv::countNonZero(person & kept), 0.9 * frame.people[0].pixelCount);
            // Nor is the floor left in a strip, where a segmentation would take it for somebody.
            for (int column = 0; column + 8 <= size.width; column += 8) {
                const cv::Rect strip(column, 0, 8, size.height);
                EXPECT_LE(cv::countNonZero(floor(strip) & kept(strip)),
                          0.05 * cv::countNonZero(floor(strip)))
                    << "columns from " << column;
            }
        }
    }
}

TEST(PeopleTracker, GivesAFiniteFloorOrNone)
{
    struct Mounting {
        cv::Size size;
        double pitchRadians;
    };
    // Pixels are square also where the image is not 4:3.
    for (const Mounting mounting :
         {Mounting{{320, 240}, 0.15}, Mounting{{320, 240}, 0.0}, Mounting{{352, 288}, 0.15}}) {
        SCOPED_TRACE(::testing::Message() << mounting.size << ", " << mounting.pitchRadians);
        const scene::Camera camera = roomCamera(mounting.size, mounting.pitchRadians);
        const Walk walk(camera, {});
        PeopleTracker tracker = walk.makeTracker(configuration());
        for (int frame = 0; frame < 12; ++frame) {
            walk.track(tracker, frame);
            const cv::Point3f unset(7, 7, 7);
            cv::Point3f point = unset, normal = unset;
            tracker.getFloor(point, normal);
            if (frame < 9) {
                EXPECT_EQ(point, unset);
                EXPECT_EQ(normal, unset);
                continue;
            }
            ASSERT_TRUE(std::isfinite(point.dot(point))) << point;
            const FloorError error = errorOf(utils::math::Plane::through(point, normal), camera);
            EXPECT_LT(error.degrees, 1);
            EXPECT_LT(std::abs(error.heightMm), 30);
        }
    }
}

} // namespace
} // namespace qel::segmentation::testing
