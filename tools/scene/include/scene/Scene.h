#pragma once

#include "scene/Camera.h"
#include "scene/Figure.h"
#include "scene/Noise.h"
#include "scene/Person.h"
#include "scene/Poses.h"
#include "scene/RandomPeople.h"

#include <limits>
#include <optional>
#include <vector>

namespace qel::scene {

/// An upright box between two opposite corners, in the room's frame.
struct Box {
    cv::Point3f low, high;
};

/// A floor, walls and furniture, in the room's frame.
struct Room {
    static constexpr float FAR_AWAY = std::numeric_limits<float>::infinity();

    float backWallZ = 4500;
    float leftWallX = -FAR_AWAY;
    float rightWallX = FAR_AWAY;
    std::vector<Box> boxes{};
};

/// People alone, with depth 0 all around them.
constexpr std::nullopt_t NO_ROOM = std::nullopt;

/// The truth about one person of a frame, in the camera's frame.
struct PersonView : Figure {
    cv::Mat mask; ///< CV_8U: 255 where this person is seen.
    cv::Rect box; ///< Of the mask; empty if nothing is seen.
    int pixelCount = 0;
    cv::Point3f centreOfMass; ///< The mean of the points seen; (0, 0, 0) if there are none.
};

/// Every image is the frame's own.
struct Frame {
    cv::Mat depth;                  ///< CV_16U millimetres, without noise; 0 where nothing is seen.
    cv::Mat labels;                 ///< CV_16U: i + 1 on `people[i]`, 0 elsewhere.
    cv::Mat bones;                  ///< CV_8U: the `Bone` under the surface seen.
    std::vector<PersonView> people; ///< In the order given.
};

/// Renders depth frames with known truth. Immutable, and so safe from several threads.
///
///     const Scene scene(Camera{{320, 240}, 1200, 8});
///     const Frame frame = scene.render(walker({-1500, 2600}, 90, 32 * frameNumber));
///     tracker.process(withNoise(frame.depth, frameNumber));
class Scene {
public:
    /// Anything farther away gives no depth.
    static constexpr int RANGE_MM = 10000;

    /// Renders the room, once.
    explicit Scene(const Camera& camera = {}, const std::optional<Room>& room = Room{});

    const Camera& camera() const { return _camera; }

    Frame render(const std::vector<Person>& people = {}) const;
    Frame render(std::initializer_list<Person> people) const
    {
        return render(std::vector<Person>(people));
    }
    Frame render(const Person& person) const { return render(std::vector<Person>(1, person)); }

private:
    Camera _camera;
    cv::Mat _background;
};

} // namespace qel::scene
