#include "poseoptimization/debug/Scene3D.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <new>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using Color = Scene3D::Color;

int litPixels(const cv::Mat& picture)
{
    return cv::countNonZero(picture.reshape(1) > 0);
}

TEST(Scene3D, DrawsTheNearerOfTwoPointsOnOnePixel)
{
    constexpr Color NEAR{255, 0, 0}, FAR{0, 0, 255};
    for (const bool isNearFirst : {true, false}) {
        Scene3D scene;
        const Scene3D::Point nearPoint{{0, 0, 1000}, NEAR}, farPoint{{0, 0, 2000}, FAR};
        scene.addPoints(isNearFirst ? std::vector{nearPoint, farPoint}
                                    : std::vector{farPoint, nearPoint});
        // Two more, so that the view is fitted with the first two on its axis.
        scene.addPoints({{{300, 0, 1500}, {0, 255, 0}}, {{-300, 0, 1500}, {0, 255, 0}}});
        const cv::Mat picture = scene.render(200, 100);
        bool sawNear = false, sawFar = false;
        for (auto pixel = picture.begin<cv::Vec3b>(); pixel != picture.end<cv::Vec3b>(); ++pixel) {
            sawNear |= *pixel == cv::Vec3b(0, 0, 255); // Blue-green-red.
            sawFar |= *pixel == cv::Vec3b(255, 0, 0);
        }
        EXPECT_TRUE(sawNear && !sawFar) << isNearFirst;
    }
}

TEST(Scene3D, RendersScenesThatAFitCannotFrame)
{
    // One point stands at the eye itself, and segments alone give the fit nothing to go by.
    Scene3D single, lines, empty, besideTheEye;
    single.addPoints({{{5, 5, 5}, {255, 255, 255}}});
    lines.addSegment({-100, 0, 1000}, {100, 0, 1000}, {255, 255, 255}, 0);
    lines.addCircle({0, 0, 1000}, 10, 1, {255, 255, 255});
    lines.addText("head", {0, 50, 1000}, {255, 255, 255});
    lines.addBox({-50, -50, 900}, {50, 50, 1100}, {255, 255, 255}, 1, {10, 20, 30});

    // One end lies some 10^10 pixels off the picture, beyond what an int can hold.
    besideTheEye.addSegment({0, 0, 1000}, {1000, 0, 1e-6f}, {255, 255, 255}, 1);

    EXPECT_EQ(litPixels(single.render(64, 48)), 0);
    EXPECT_EQ(litPixels(besideTheEye.render(64, 48)), 0);
    EXPECT_GT(litPixels(lines.render(64, 48)), 0);
    EXPECT_EQ(litPixels(empty.render(64, 48)), 0);
}

TEST(Scene3D, LooksFromTheCameraUntilItIsFitted)
{
    // In memory that held other data before, as a scene on the stack often does.
    alignas(Scene3D) unsigned char memory[sizeof(Scene3D)];
    std::memset(memory, 0x7f, sizeof memory);
    Scene3D& scene = *new (memory) Scene3D;
    scene.addSegment({-100, 0, 1000}, {100, 0, 1000}, {255, 255, 255}, 1);
    cv::Mat blue;
    cv::extractChannel(scene.render(64, 48), blue, 0);
    scene.~Scene3D();

    // From the eye, whose view is 50 degrees wide, 200 mm at 1 m cross 15 of 64 columns.
    std::vector<cv::Point> lit;
    cv::findNonZero(blue, lit);
    EXPECT_EQ(cv::boundingRect(lit).width, 15);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
