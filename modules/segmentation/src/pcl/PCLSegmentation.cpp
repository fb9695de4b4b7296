/*
 * Turns each depth frame into the points of a SurfaceGrid and draws the well-linked ones as
 * coloured squares at the pixels they project to. process() first fills _x and _y, which the grid
 * needs beside the depth, and then hands the surviving points to show(). The records of people
 * come from _tracker alone, which process() does not touch.
 */
#include "pcl/PCLSegmentation.h"

#include "display/Display.h"
#include "helpers/Hue.h"
#include "pcl/SurfaceGrid.h"

#include <opencv2/imgproc.hpp>

#include <iostream>

namespace qel::segmentation {

PCLSegmentation::PCLSegmentation(const utils::math::PointCloud* pointCloud,
                                 const SegmentationSettings& settings)
    : _pointCloud(*pointCloud), _maxDistance(settings.maxDistance), _tracker(settings.userTableSize)
{}

int PCLSegmentation::process(const cv::Mat_<short>& depth, cv::Mat& /*labels*/)
{
    // The gap of an edge is a length over its depth, so dividing pixels by the focal length gives
    // one limit for all depths. With a focal length of 500 pixels it is 0.1, or 200 mm at a depth
    // of 2000 mm.
    constexpr double MAX_GAP_PIXELS = 50;

    _pointCloud.computeX(depth, _x);
    _pointCloud.computeY(depth, _y);

    cv::TickMeter watch;
    watch.start();
    const SurfaceGrid grid(depth, _x, _y, _maxDistance);
    watch.stop();
    std::cerr << watch.getTimeMilli() << std::endl;

    show(grid.wellLinkedPoints(MAX_GAP_PIXELS / _pointCloud.focalLength()));
    return 0;
}

void PCLSegmentation::show(const std::vector<cv::Point3f>& points) const
{
    constexpr int TOP_VIEW_CELL = 20;
    const cv::Size square(SurfaceGrid::CELL_SIZE, SurfaceGrid::CELL_SIZE);

    // A square centred outside this would not touch the image.
    const cv::Rect reach(-cv::Point(square), _pointCloud.size() + square * 2);
    cv::Mat cells = cv::Mat::zeros(_pointCloud.size(), CV_8UC3);
    for (const cv::Point3f& point : points) {
        const cv::Point pixel = _pointCloud.project(point);
        if (!reach.contains(pixel))
            continue;
        const cv::Point corner = pixel - cv::Point(square / 2);
        // The hue goes once round the circle between the camera and _maxDistance: with 4000, a
        // point at 1000 mm gets 90 degrees.
        const cv::Vec3b color = colorOfHue(360 * point.z / static_cast<float>(_maxDistance));
        cv::rectangle(cells, cv::Rect(corner, square), color);
    }
    utils::display::show("show", cells);

    const int topViewRows = _maxDistance / TOP_VIEW_CELL;
    utils::display::show("top", cv::Mat::zeros(topViewRows, 2 * topViewRows, CV_8UC3));
}

void PCLSegmentation::removeUser(int userId)
{
    _tracker.erase(userId);
}

void PCLSegmentation::getHumans(std::vector<HumanInfo>& humans)
{
    _tracker.appendReported(humans);
}

} // namespace qel::segmentation
