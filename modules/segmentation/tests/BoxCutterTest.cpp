/*
 * Checks which depth pixels the box cutter clears and which users it drops. Each test starts from
 * uprightBox, whose faces lie at round coordinates. The pixel test tilts that box, turns random
 * depths back into points and works out through intoBox, apart from the cutter, which of them lie
 * below the bottom face.
 */
#include "BoxCutter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel::segmentation {
namespace {

/// From the camera's frame into the box's, in double precision.
cv::Point3d intoBox(const BoxCutter::Box& box, const cv::Point3d& point)
{
    const double a = box.alpha, b = box.beta;
    // The rotation about x acts first and the one about z second; with both angles set, swapping
    // them gives another point.
    const cv::Matx33d aboutZ(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1);
    const cv::Matx33d aboutX(1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b), std::cos(b));
    return aboutZ * aboutX * (point - cv::Point3d(box.center));
}

// Spans x from -1000 to 1000, y from -1000 to 0 and z from 1500 to 3500.
BoxCutter::Box uprightBox()
{
    BoxCutter::Box box;
    box.width = 2000;
    box.height = 1000;
    box.depth = 2000;
    box.center = {0, -500, 2500};
    return box;
}

TEST(BoxCutter, ClearsWhatLiesBelowATiltedBottomFace)
{
    constexpr double FIELD_OF_VIEW = 1.02; // What the classic segmentations assume.
    constexpr double MARGIN = 2;

    BoxCutter::Box box = uprightBox();
    box.alpha = 0.3f;
    box.beta = -0.4f;
    box.center = {500, -500, 3000};
    BoxCutter cutter(box, UserSegmentatorParams{});

    cv::RNG rng(3);
    cv::Mat depth(120, 160, CV_16UC1);
    rng.fill(depth, cv::RNG::UNIFORM, 0, 6000);
    cv::Mat cut;
    cutter.cut(depth, cut);

    const double focalLength = 80 / std::tan(FIELD_OF_VIEW / 2);
    int tested = 0, cleared = 0;
    for (int row = 0; row < depth.rows; ++row) {
        for (int column = 0; column < depth.cols; ++column) {
            const double z = depth.at<uint16_t>(row, column);
            const cv::Point3d point(z * (column - 80) / focalLength, z * (60 - row) / focalLength,
                                    z);
            // In the box's frame the bottom face is y = -500, so a point at y = -620 gives 120,
            // and one above the face a negative number.
            const double belowFace = -box.height / 2 - intoBox(box, point).y;
            // Within 2 mm of the face, rounding may decide either way.
            if (z == 0 || std::abs(belowFace) <= MARGIN)
                continue;
            ++tested;
            cleared += belowFace > 0;
            EXPECT_EQ(cut.at<uint16_t>(row, column), belowFace > 0 ? 0 : z)
                << row << ", " << column;
        }
    }
    // Of 19200 pixels, enough must be judged, with both outcomes well represented, or the loop
    // would prove little.
    EXPECT_GT(tested, 15000);
    EXPECT_GT(cleared, 2000);
    EXPECT_LT(cleared, tested - 2000);
}

TEST(BoxCutter, DropsTheUsersWhoseCentreLiesOutsideTheBox)
{
    struct Case {
        float alpha;
        cv::Point3f centre;
        bool isCut;
    };
    // For the turned box, (0, 400) is 900 above the centre, which becomes x = -900, within the
    // half width of 1000; (-600, -500) becomes y = -600, beyond the half height of 500.
    const Case cases[] = {
        {0, {0, -500, 2500}, false},
        {0, {1000, -500, 2500}, true}, // On the right face.
        {0, {999, -500, 2500}, false},
        {0, {0, -500, 3600}, true},
        {0, {0, -1001, 2500}, true},
        // Turned on its side, the box is 2000 mm tall and 1000 mm wide.
        {static_cast<float>(CV_PI / 2), {0, 400, 2500}, false},
        {static_cast<float>(CV_PI / 2), {-600, -500, 2500}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alpha << " " << c.centre);
        BoxCutter::Box box = uprightBox();
        box.alpha = c.alpha;
        BoxCutter cutter(box, UserSegmentatorParams{});
        halvane::User user;
        user.X = c.centre.x;
        user.Y = c.centre.y;
        user.Z = c.centre.z;
        EXPECT_EQ(cutter.isCut(user), c.isCut);
    }
}

TEST(BoxCutter, FindsTheBottomFaceOfAnUprightBoxExactly)
{
    const utils::math::Plane bottom = BoxCutter::bottomPlane(uprightBox());
    EXPECT_EQ(bottom.normal, cv::Point3f(0, -1, 0));
    EXPECT_EQ(bottom.offset, -1000);
}

TEST(BoxCutter, KeepsPixelsWithoutDepthAndTheContentsOfAGivenImage)
{
    BoxCutter cutter(uprightBox(), UserSegmentatorParams{});
    const cv::Mat depth = cv::Mat::zeros(60, 80, CV_16UC1);
    // The fill value shows up any pixel that the cutter writes, even with a zero.
    cv::Mat out(60, 80, CV_16UC1, cv::Scalar(1234));
    cutter.cut(depth, out);
    EXPECT_EQ(cv::countNonZero(out != 1234), 0);
}

} // namespace
} // namespace qel::segmentation
