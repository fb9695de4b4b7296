#pragma once

#include "io/Json.h"
#include "middleware/User.h"
#include "scene/Scene.h"
#include "segmentation/PeopleTracker.h"

#include <opencv2/core.hpp>

#include <map>
#include <string>
#include <vector>

namespace qel::segmentation::testing {

/// The focal length, in pixels of an image 640 wide, of every camera here.
constexpr double FOCAL_LENGTH = 575.816;
/// Frames of the empty room before anybody comes in.
constexpr int EMPTY_FRAMES = 30;
/// How far a walker gets in one frame, in millimetres.
constexpr float STEP_MM = 32;

/// A camera 1200 mm above the floor, pitched down by `pitchRadians`, that looks at a wall 4500 mm
/// away. Its horizontal field of view is the same at every size.
scene::Camera roomCamera(cv::Size size = {640, 480}, double pitchRadians = 0.15);

/// The section "Segmentation" as a deployment would write it, with `changes` (key, JSON value)
/// put in or, for an empty value, left out.
utils::io::JsonNode configuration(const std::map<std::string, std::string>& changes = {});

/// Somebody who crosses the view at `depthMm` from `fromX` to `-fromX`, from `startFrame` on.
struct Crossing {
    float depthMm = 2600;
    float fromX = -2300;
    int startFrame = EMPTY_FRAMES;

    /// Where the walker is in `frame`; nowhere before the start.
    std::optional<scene::Person> at(int frame) const;
};

/// What a tracker made of one rendered frame.
struct Tracked {
    scene::Frame truth;
    cv::Mat labels;
    std::vector<halvane::User> users;
};

/// Renders the people of each frame with sensor noise, and tracks them.
class Walk {
public:
    Walk(const scene::Camera& camera, std::vector<Crossing> crossings);

    /// Frame `number` (from 0) through `tracker`.
    Tracked track(PeopleTracker& tracker, int number) const;

    /// A tracker for this camera, as the scene analyzer builds it.
    PeopleTracker makeTracker(const utils::io::JsonNode& config) const;

private:
    scene::Scene _scene;
    std::vector<Crossing> _crossings;
};

/// The intersection over union of the pixels labelled `id` with the person's true mask.
double intersectionOverUnion(const cv::Mat& labels, int id, const cv::Mat& mask);

/// Whether the person is seen whole: the mask stays clear of the image's border.
bool isInFullView(const scene::PersonView& person, cv::Size image);

/// The user with that id, or null.
const halvane::User* findUser(const std::vector<halvane::User>& users, int id);

inline cv::Point3f centreOf(const halvane::User& user)
{
    return {user.X, user.Y, user.Z};
}

} // namespace qel::segmentation::testing
