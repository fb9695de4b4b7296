/*
 * Takes depth frames through scaling, the optional box cut and the chosen segmentation, then
 * brings the labels back to the size of the input. The constructor creates either the classic
 * pipeline or the experimental segmentator, and the later calls branch on which one exists. The
 * getters report the state that the last processed frame left behind, with the users filtered once
 * more by the box.
 */
#include "segmentation/PeopleTracker.h"

#include "BoxCutter.h"
#include "ClassicPipeline.h"
#include "Configuration.h"
#include "ni/CoordConverter.h"
#include "segmentation_experimental/UserSegmentator.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>

namespace qel::segmentation {
namespace {

// Carries over the id and the centre of mass; the other fields keep the defaults of User, such as
// a bounding box that spans the whole image.
std::vector<halvane::User> usersOf(Segmentation& segmentation)
{
    std::vector<HumanInfo> humans;
    segmentation.getHumans(humans);

    std::vector<halvane::User> users;
    for (const HumanInfo& human : humans) {
        halvane::User& user = users.emplace_back();
        user.id = human.id;
        user.X = human.center.x;
        user.Y = human.center.y;
        user.Z = human.center.z;
    }
    return users;
}

} // namespace

PeopleTracker::PeopleTracker(const utils::io::JsonNode& config, float focalLength,
                             float horizontalFov, float verticalFov)
{
    const utils::io::JsonNode section = config.child("Segmentation");
    _settings = readSettings(section, focalLength);
    const BackgroundSettings background = readBackgroundSettings(section);
    // Below one pixel the view spans nearly half the world, and what it sees lies too far to the
    // side for the whole millimetres in which the segmentations measure.
    constexpr float SHORTEST_FOCAL_LENGTH = 1;
    // Written as a negated condition so that NaN, which fails every comparison, is rejected too.
    if (!(focalLength >= SHORTEST_FOCAL_LENGTH && std::isfinite(focalLength)))
        throw std::invalid_argument(
            "The depth camera reports no usable field of view: a focal length of " +
            std::to_string(focalLength) + " pixels, below 1 or not finite");

    UserSegmentatorParams params;
    if (_settings.segmentationType == segmentation_experimental::SEGMENTATION_TYPE) {
        params = readExperimentalParams(section, horizontalFov, verticalFov);
        _experimental =
            std::make_unique<segmentation_experimental::UserSegmentator>(params, background);
    } else {
        // Built ahead of the first frame so that the getters and removeUser have a pipeline to
        // ask. A first frame of another size replaces it.
        const cv::Size usualInput(utils::ni::REFERENCE_WIDTH, utils::ni::REFERENCE_HEIGHT);
        _classic = std::make_unique<ClassicPipeline>(_settings, usualInput);
    }

    if (const auto box = section.findChild("BoxCutter")) {
        std::cerr << "Custom segmentation (box cutter): ON" << std::endl;
        // Two cutters from the same box: one clears depth before the segmentation, the other drops
        // users after it. Each pointer owns its own object.
        _hardCutter = std::make_unique<BoxCutter>(*box, params);
        _softCutter = std::make_unique<BoxCutter>(*box, params);
    }
}

// Defined here because the header merely declares the classes behind two of the unique_ptrs, and
// deleting them needs their full definitions.
PeopleTracker::~PeopleTracker() = default;

void PeopleTracker::process(const cv::Mat& depth, cv::Mat& labels)
{
    // An empty frame does not reach the segmentation, so its users and their ages stay as they
    // were.
    if (depth.empty()) {
        labels.release();
        return;
    }
    assert(depth.type() == CV_16UC1);
    if (_experimental) {
        processExperimental(depth, labels);
        return;
    }
    if (depth.size() != _classic->inputSize())
        _classic = std::make_unique<ClassicPipeline>(_settings, depth.size());
    const cv::Mat& workingLabels = _classic->process(scaleAndCut(depth));
    // Labels are ids, so they must not be blended: interpolating between users 2 and 4 would
    // invent a user 3.
    cv::resize(workingLabels, labels, depth.size(), 0, 0, cv::INTER_NEAREST);
}

void PeopleTracker::processExperimental(const cv::Mat& depth, cv::Mat& labels)
{
    const cv::Mat input = scaleAndCut(depth);
    // At equal sizes the segmentator gets the caller's image directly, which spares a copy and
    // lets it write in place.
    if (input.size() == depth.size()) {
        _experimental->process(input, labels);
        return;
    }
    cv::Mat scaledLabels;
    _experimental->process(input, scaledLabels);
    cv::resize(scaledLabels, labels, depth.size(), 0, 0, cv::INTER_NEAREST);
}

// Without scaling and without a box the result shares its pixels with the caller's frame. Depths
// are picked by nearest neighbour, since averaging a person at 1500 with a wall at 3500 would
// place a point at 2500, where nothing stands.
cv::Mat PeopleTracker::scaleAndCut(const cv::Mat& depth) const
{
    cv::Mat scaled = depth;
    if (const cv::Size size = workingSize(depth.size(), _settings.scaleFactor);
        size != depth.size())
        cv::resize(depth, scaled, size, 0, 0, cv::INTER_NEAREST);
    if (!_hardCutter)
        return scaled;

    cv::Mat cut; // A new one for each frame: the cutter would keep an old one's depths.
    _hardCutter->cut(scaled, cut);
    return cut;
}

void PeopleTracker::getUsers(std::vector<halvane::User>& users)
{
    if (_experimental)
        _experimental->getUsers(users);
    else
        users = usersOf(_classic->segmentation());
    if (_softCutter) {
        const auto isCut = [this](const halvane::User& user) { return _softCutter->isCut(user); };
        // The kept users stay in their order.
        users.erase(std::remove_if(users.begin(), users.end(), isCut), users.end());
    }
}

void PeopleTracker::getFloor(cv::Point3f& point, cv::Point3f& normal)
{
    if (_experimental) {
        // cv::Vec3f starts at zero, so the caller gets zeros if the segmentator writes nothing.
        cv::Vec3f floorPoint, floorNormal;
        _experimental->getFloor(floorPoint.val, floorNormal.val);
        point = floorPoint;
        normal = floorNormal;
    } else if (const IFloorDetector* detector = _classic->floorDetector()) {
        detector->getFloor(point, normal);
    }
}

void PeopleTracker::getIssues(std::shared_ptr<halvane::IssuesData>& issues)
{
    // Cleared first, so that a pointer reused from an earlier frame does not pass for this frame's
    // issues.
    issues.reset();
    if (_experimental)
        _experimental->getIssues(issues);
}

// One expression serves both kinds, because UserSegmentator is itself a Segmentation.
void PeopleTracker::removeUser(int userId)
{
    (_experimental ? *_experimental : _classic->segmentation()).removeUser(userId);
}

} // namespace qel::segmentation
