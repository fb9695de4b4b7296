#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// Draws points, lines and labels in space through a pinhole camera, for looking at a fit while
/// debugging. x points to the picture's right, y up and z away; angles are whole degrees.
class Scene3D {
public:
    enum Axis : int { X, Y, Z };

    struct Color {
        int r, g, b; ///< 0 to 255.
    };
    struct Point {
        cv::Point3d position;
        Color color;
    };
    struct Segment {
        cv::Point3f a, b;
        Color color;
        int thickness; ///< Pixels.
    };
    struct Circle {
        cv::Point3f centre;
        Color color;
        int radius;    ///< Pixels, at any distance.
        int thickness; ///< Negative for a disc.
    };
    struct Text {
        cv::Point3f position; ///< Of its bottom left corner.
        std::string text;
        Color color;
    };

    static void setIdentity(cv::Matx44d& matrix) { matrix = cv::Matx44d::eye(); }
    static cv::Matx44d matrixProduct(const cv::Matx44d& a, const cv::Matx44d& b) { return a * b; }
    static cv::Matx44d rotationX(int degrees);
    static cv::Matx44d rotationY(int degrees);
    /// Turns the other way round than the other two: from y towards x.
    static cv::Matx44d rotationZ(int degrees);

    // Each of these moves the scene as the camera sees it so far. An unknown axis changes nothing.
    void rotate(int axis, int degrees);
    void translate(int axis, int amount);
    void multiply(const cv::Matx44d& transform) { _camera = transform * _camera; }

    void addPoints(const std::vector<Point>& points);
    void addSegment(const cv::Point3f& a, const cv::Point3f& b, Color color, int thickness);
    /// As points, which unlike segments can be hidden by nearer points.
    void addDottedSegment(const cv::Point3f& a, const cv::Point3f& b, Color color);
    /// The edges of the box between two corners, turned about its centre: about x, then y, then z.
    void addBox(const cv::Point3f& corner, const cv::Point3f& opposite, Color color, int thickness,
                const cv::Vec3f& degrees);
    void addCircle(const cv::Point3f& centre, int radius, int thickness, Color color);
    void addText(const std::string& text, const cv::Point3f& position, Color color);

    /// Centres the view on the points, from just far enough to see them all.
    void fitView(int width, int height);
    /// A blue-green-red picture. Fits the view, unless that has been done.
    cv::Mat render(int width, int height);

private:
    struct Projection {
        cv::Point pixel;
        double depth;
    };

    std::optional<Projection> project(const cv::Point3d& position, cv::Size picture) const;
    void drawPoints(cv::Mat& picture) const;
    void drawOverlays(cv::Mat& picture) const;

    bool _fitted = false;
    double _distance = 0; ///< Of the eye, behind the origin of the camera's frame.
    double _focal = 0;    ///< Pixels.
    cv::Matx44d _camera = cv::Matx44d::eye();
    std::vector<Point> _points;
    std::vector<Segment> _segments;
    std::vector<Circle> _circles;
    std::vector<Text> _texts;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
