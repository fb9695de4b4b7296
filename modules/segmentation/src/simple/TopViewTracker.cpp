/*
 * Links the points of successive frames into tracks and reports those that have moved like a
 * walking person. update() drops the tracks unseen for too long, then lets each point either
 * extend a track or start one. extend() smooths the point if the track has a filter, and keeps the
 * history by which it judges walking. humans() and findHuman() only read the tracks, so their
 * answers change with update() alone.
 */
#include "simple/TopViewTracker.h"

#include "tracking/SmallestFreeId.h"

#include <algorithm>
#include <cassert>

namespace qel::segmentation {
namespace {

/// 0 if there are no `points`.
size_t indexOfNearest(const std::vector<cv::Point2f>& points, cv::Point2f target)
{
    const auto isNearer = [target](cv::Point2f a, cv::Point2f b) {
        return cv::norm(a - target) < cv::norm(b - target);
    };
    // With no points this is 0, which equals the size, so callers must check the index before
    // using it.
    return std::min_element(points.begin(), points.end(), isNearer) - points.begin();
}

/// Its state is the position and the step from one point to the next.
cv::KalmanFilter makeFilter(cv::Point2f start)
{
    constexpr float STEP_VARIANCE = 10 * 10;
    constexpr float MEASUREMENT_VARIANCE = 50 * 50;

    cv::KalmanFilter filter(4, 2);
    // The filter starts with an identity transition, and these two entries add the step to the
    // position. The step is per update, whatever time has passed.
    filter.transitionMatrix.at<float>(0, 2) = 1;
    filter.transitionMatrix.at<float>(1, 3) = 1;
    cv::setIdentity(filter.measurementMatrix);
    cv::setIdentity(filter.processNoiseCov, STEP_VARIANCE);
    cv::setIdentity(filter.measurementNoiseCov, MEASUREMENT_VARIANCE);
    cv::setIdentity(filter.errorCovPost, MEASUREMENT_VARIANCE);
    filter.statePost = (cv::Mat_<float>(4, 1) << start.x, start.y, 0, 0);
    return filter;
}

} // namespace

void TopViewTracker::update(const std::vector<cv::Point2f>& points, double time)
{
    constexpr double LONGEST_STEP = 600;
    constexpr double PATIENCE = 3;

    const auto isStale = [time](const Track& track) { return time - track.latest.time > PATIENCE; };
    _tracks.erase(std::remove_if(_tracks.begin(), _tracks.end(), isStale), _tracks.end());

    // The ends are copied before the loop, so a track started for one point cannot be taken up by
    // a later point of the same frame. New tracks go to the back of _tracks, which keeps the
    // indices in step with ends.
    std::vector<cv::Point2f> ends;
    for (const Track& track : _tracks)
        ends.push_back(track.latest.position);

    // A point continues a track only if each is the other's nearest.
    for (size_t i = 0; i < points.size(); ++i) {
        const size_t track = indexOfNearest(ends, points[i]);
        if (track < ends.size() && indexOfNearest(points, ends[track]) == i &&
            cv::norm(points[i] - ends[track]) < LONGEST_STEP)
            extend(_tracks[track], {points[i], time});
        else
            startTrack({points[i], time});
    }
}

void TopViewTracker::startTrack(const Waypoint& first)
{
    Track track;
    track.id = smallestFreeId(_tracks);
    track.latest = first;
    track.history = {first};
    if (_smoothing)
        track.filter = makeFilter(first.position);
    _tracks.push_back(std::move(track));
}

void TopViewTracker::extend(Track& track, Waypoint next)
{
    constexpr size_t HISTORY_LENGTH = 40;
    constexpr double HISTORY_SPACING = 50;
    constexpr double WALKING_DISTANCE = 200;
    constexpr double WALKING_TIME = 2;

    if (track.filter) {
        track.filter->predict();
        const cv::Mat_<float> state = track.filter->correct(cv::Mat(next.position));
        next.position = {state(0), state(1)};
    }
    // The latest place is renewed even when the person stands still and the history does not grow;
    // otherwise the track would go stale.
    track.latest = next;

    if (cv::norm(next.position - track.history.back().position) > HISTORY_SPACING)
        track.history.push_back(next);
    if (track.history.size() > HISTORY_LENGTH)
        track.history.pop_front();

    // Once set, this stays set, so somebody who stops is still reported. Being 250 mm from a place
    // entered 1.5 seconds ago counts as walking, but not if it was entered 3 seconds ago.
    track.hasWalked |= std::any_of(track.history.begin(), track.history.end(), [&](Waypoint past) {
        return next.time - past.time <= WALKING_TIME &&
               cv::norm(next.position - past.position) > WALKING_DISTANCE;
    });
}

std::vector<HumanInfo> TopViewTracker::humans() const
{
    std::vector<HumanInfo> humans;
    // A person who has gone out of sight stays listed at the last position until update() drops
    // the track.
    for (const Track& track : _tracks) {
        if (!track.hasWalked)
            continue;
        HumanInfo& human = humans.emplace_back();
        human.id = track.id;
        human.center = {track.latest.position.x, 0, track.latest.position.y};
        human.reported = true;
    }
    return humans;
}

std::optional<HumanInfo> TopViewTracker::findHuman(int id) const
{
    for (const HumanInfo& human : humans()) {
        if (human.id == id)
            return human;
    }
    return std::nullopt;
}

std::vector<cv::Point2f> TopViewTracker::resampleHistory(const Track& track, int count)
{
    assert(count >= 2 && !track.history.empty());
    const size_t last = track.history.size() - 1;
    std::vector<cv::Point2f> samples;
    for (int i = 0; i < count; ++i) {
        // Places are fractions of an index, not of the distance walked. Five entries and a count
        // of 4 give 0, 1.33, 2.67 and 4, so the second sample lies a third of the way from entry 1
        // to entry 2. The last sample falls on the last entry, which has no successor, hence the
        // min below.
        const double place = static_cast<double>(last) * i / (count - 1);
        const auto before = static_cast<size_t>(place);
        const cv::Point2f from = track.history[before].position;
        const cv::Point2f to = track.history[std::min(before + 1, last)].position;
        samples.push_back(from + (to - from) * (place - static_cast<double>(before)));
    }
    return samples;
}

} // namespace qel::segmentation
