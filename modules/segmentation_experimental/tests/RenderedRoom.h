#pragma once

#include "segmentation_experimental/UserSegmentator.h"

#include "scene/Scene.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

namespace qel::segmentation_experimental {

/// What the people tracker tells a segmentator about a camera of the renderer.
inline UserSegmentatorParams paramsOf(const scene::Camera& camera, bool tofHacks = false)
{
    UserSegmentatorParams params;
    params.mode = tofHacks ? UserSegmentatorParams::Mode::TimeOfFlight
                           : UserSegmentatorParams::Mode::StructuredLight;
    params.horizontalFov = static_cast<float>(camera.horizontalFov);
    params.verticalFov = static_cast<float>(camera.verticalFov());
    params.unmirrored = true;
    params.tofHacks = tofHacks;
    return params;
}

/// How far a reported floor is from the true one.
struct FloorError {
    double heightMm = 0;     ///< Of the reported point above the true floor.
    double angleDegrees = 0; ///< Between the reported and the true normal.
    bool found = false;
};

/// The error of the floor `point` and `normal`, all 0 for none, in the camera's frame.
inline FloorError floorError(const cv::Vec3f& point, const cv::Vec3f& normal,
                             const scene::Camera& camera)
{
    const double length = cv::norm(normal);
    if (length == 0)
        return {};
    const cv::Vec3d truth = cv::Vec3f(camera.floorNormal());
    const double cosine = std::clamp(cv::Vec3d(normal).dot(truth) / length, -1.0, 1.0);
    return {camera.toRoom(point).y, std::acos(cosine) * 180 / CV_PI, true};
}

inline FloorError floorError(const UserSegmentator& segmentator, const scene::Camera& camera)
{
    cv::Vec3f point, normal;
    segmentator.getFloor(point.val, normal.val);
    return floorError(point, normal, camera);
}

/// Lets the floor period pass: the segmentator's next frame then waits for the detection in
/// progress, takes its result and starts the next one.
inline void waitOutFloorPeriod()
{
    std::this_thread::sleep_for(UserSegmentator::FLOOR_PERIOD + std::chrono::milliseconds(100));
}

/// Feeds a segmentator one rendered frame after another, with fresh noise in each.
class Feeder {
public:
    /// `depthType` is the element type in which the frames are handed over.
    Feeder(UserSegmentator& segmentator, const scene::Scene& scene, int depthType = CV_16U)
        : _segmentator(segmentator), _scene(scene), _depthType(depthType)
    {}

    const scene::Frame& feed(const std::vector<scene::Person>& people)
    {
        _frame = _scene.render(people);
        cv::Mat depth;
        scene::withNoise(_frame.depth, ++_frameNumber).convertTo(depth, _depthType);
        feedDepth(withoutBlindColumns(depth));
        return _frame;
    }

    void feedDepth(const cv::Mat& depth)
    {
        _segmentator.process(depth, _labels);
        _segmentator.getUsers(_users);
    }

    /// Feeds the empty room until the floor is known; the detection runs on real time. The first
    /// frame starts it, and a frame that comes once its period is over waits for its result. So
    /// the floor is known from the second frame on, and every later frame has the same noise,
    /// however busy the machine is.
    bool findFloor()
    {
        const cv::Mat room = _scene.render().depth;
        feedDepth(withoutBlindColumns(scene::withNoise(room, ++_frameNumber)));
        waitOutFloorPeriod();
        feedDepth(withoutBlindColumns(scene::withNoise(room, ++_frameNumber)));
        return floorError(_segmentator, _scene.camera()).found;
    }

    /// From now on the leftmost `count` columns of every rendered frame have no depth, as at the
    /// side of a sensor whose projector does not reach that far.
    void blindLeftColumns(int count) { _blindColumns = count; }

    const cv::Mat1w& labels() const { return _labels; }
    const std::vector<halvane::User>& users() const { return _users; }
    const scene::Frame& frame() const { return _frame; }

    /// The intersection over union of a user's pixels, or with -1 of all users' pixels, and those
    /// of a rendered person.
    double overlap(int userId, int personIndex) const
    {
        const cv::Mat mine = userId < 0 ? _labels != 0 : _labels == userId;
        const cv::Mat truth = _frame.labels == personIndex + 1;
        const int united = cv::countNonZero(mine | truth);
        return united == 0 ? 0 : static_cast<double>(cv::countNonZero(mine & truth)) / united;
    }

    /// Users in the order of ids, with the pixels that each has in the label map.
    std::map<int, int> pixelsByUser() const
    {
        std::map<int, int> pixels;
        for (const halvane::User& user : _users)
            pixels[user.id] = cv::countNonZero(_labels == user.id);
        return pixels;
    }

private:
    cv::Mat withoutBlindColumns(cv::Mat depth) const
    {
        depth.colRange(0, _blindColumns) = 0;
        return depth;
    }

    UserSegmentator& _segmentator;
    const scene::Scene& _scene;
    const int _depthType;
    scene::Frame _frame;
    cv::Mat1w _labels;
    std::vector<halvane::User> _users;
    uint64_t _frameNumber = 0;
    int _blindColumns = 0;
};

/// Whether a rendered person is seen and clear of the image's sides.
inline bool whollyInView(const scene::PersonView& person, cv::Size size)
{
    return person.pixelCount > 0 && person.box.x > 0 && person.box.br().x < size.width;
}

} // namespace qel::segmentation_experimental
