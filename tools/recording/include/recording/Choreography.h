#pragma once

#include "scene/Person.h"

#include <vector>

namespace qel::recording {

/// Someone who walks in, faces the camera and gestures "left", "right", "up", "down" and "push"
/// with the hand of side A, one after the other, and walks out again. An onlooker may come in from
/// the other side, stand aside meanwhile and leave with the gesturer.
class Choreography {
public:
    struct Moment {
        std::vector<scene::Person> people; ///< The gesturer first.
        bool atRest = false; ///< The gesturer stands still, arms down, facing the camera.
    };

    explicit Choreography(bool withOnlooker);

    const std::vector<Moment>& moments() const { return _moments; }

private:
    scene::Person gesturer() const;
    scene::Person onlooker(float walkedMm) const;
    cv::Point3f shoulder() const;

    void add(const scene::Person& gesturer, bool atRest = false);
    void walkIn();
    /// Moves the hand through `points` (the room's frame), from and back to rest.
    void moveHand(const std::vector<cv::Point3f>& points);
    void swipe(const cv::Point3f& direction);
    void push();
    void walkOut();

    bool _withOnlooker;
    float _onlookerWalkedMm = 0;
    std::vector<Moment> _moments;
};

} // namespace qel::recording
