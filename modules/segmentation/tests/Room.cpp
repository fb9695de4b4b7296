#include "Room.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <sstream>

namespace qel::segmentation::testing {

scene::Camera roomCamera(cv::Size size, double pitchRadians)
{
    scene::Camera camera;
    camera.size = size;
    camera.heightMm = 1200;
    camera.pitchDegrees = static_cast<float>(pitchRadians * 180 / CV_PI);
    camera.horizontalFov = 2 * std::atan(320 / FOCAL_LENGTH);
    return camera;
}

utils::io::JsonNode configuration(const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> values = {
        {"ScaleFactor", "1.0"},
        {"Type", "\"StereoSegmentation\""},
        {"median", "0"},
        {"minHumanTTL", "0"},
        {"skipFrames", "0"},
        {"MOTION_THRESHOLD", "10"},
        {"MIN_CHECK_DISTANCE", "1000"},
        {"MAX_DISTANCE", "4000"},
        {"Pixelization", "0"},
        {"FloorDetector", "\"FloorDetector\""},
        {"FloorMaxError", "100"},
        {"TOFHacks", "false"},
        {"Background", "{\"BackgroundMode\": \"dynamic\"}"},
    };
    for (const auto& [key, value] : changes) {
        if (value.empty())
            values.erase(key);
        else
            values[key] = value;
    }

    std::ostringstream text;
    text << "{ \"Segmentation\": {";
    const char* separator = "";
    for (const auto& [key, value] : values) {
        text << separator << '"' << key << "\": " << value;
        separator = ", ";
    }
    text << "} }";
    return utils::io::JsonNode::parse(text.str(), "halvane.config");
}

std::optional<scene::Person> Crossing::at(int frame) const
{
    if (frame < startFrame)
        return std::nullopt;
    const float heading = fromX < 0 ? 90 : -90;
    return scene::walker({fromX, depthMm}, heading,
                         STEP_MM * static_cast<float>(frame - startFrame));
}

Walk::Walk(const scene::Camera& camera, std::vector<Crossing> crossings)
    : _scene(camera), _crossings(std::move(crossings))
{}

PeopleTracker Walk::makeTracker(const utils::io::JsonNode& config) const
{
    const scene::Camera& camera = _scene.camera();
    return PeopleTracker(config, static_cast<float>(camera.focalLength()),
                         static_cast<float>(camera.horizontalFov),
                         static_cast<float>(camera.verticalFov()));
}

Tracked Walk::track(PeopleTracker& tracker, int number) const
{
    std::vector<scene::Person> people;
    for (const Crossing& crossing : _crossings) {
        if (const auto person = crossing.at(number))
            people.push_back(*person);
    }
    Tracked tracked{_scene.render(people), {}, {}};
    tracker.process(scene::withNoise(tracked.truth.depth, static_cast<uint64_t>(number)),
                    tracked.labels);
    tracker.getUsers(tracked.users);
    return tracked;
}

double intersectionOverUnion(const cv::Mat& labels, int id, const cv::Mat& mask)
{
    const cv::Mat labelled = labels == id;
    const int shared = cv::countNonZero(labelled & mask);
    const int either = cv::countNonZero(labelled | mask);
    return either == 0 ? 0 : static_cast<double>(shared) / either;
}

bool isInFullView(const scene::PersonView& person, cv::Size image)
{
    const cv::Rect inner(1, 1, image.width - 2, image.height - 2);
    return !person.box.empty() && (person.box & inner) == person.box;
}

const halvane::User* findUser(const std::vector<halvane::User>& users, int id)
{
    for (const halvane::User& user : users) {
        if (user.id == id)
            return &user;
    }
    return nullptr;
}

} // namespace qel::segmentation::testing
