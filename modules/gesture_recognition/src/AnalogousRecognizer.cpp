/*
 * Turns a stream of hand positions into swipes and pushes by comparing the newest one with the
 * point where the current attempt began. `addFrame` or `addHandPoint` feeds the history, and
 * `recognize` then judges only its newest frame, so it has to run after each one. An attempt
 * starts when the hand comes far enough in front of the head, yields at most one gesture and ends
 * when the hand is drawn back.
 */
#include "gesture_recognition/AnalogousRecognizer.h"

#include <array>
#include <cmath>

namespace qel::gesture_recognition {
namespace {

constexpr double START_DISTANCE_MM = 280; ///< In front of the head.
constexpr float SWIPE_LENGTH_MM = 200;
constexpr double SWIPE_DOMINANCE = 2.5;
constexpr float PUSH_LENGTH_MM = 150;
constexpr float PUSH_DOMINANCE = 2;
constexpr size_t HISTORY_LENGTH = 8;
constexpr int MISSING_HAND_LIMIT = 10;

constexpr int32_t PUSH_ID = 5;
constexpr int32_t TAG = 6;

struct Swipe {
    int32_t id;
    const char* name;
    float x, y; ///< The direction.
};

constexpr std::array<Swipe, 4> SWIPES = {
    {{1, "left", 1, 0}, {2, "right", -1, 0}, {3, "up", 0, 1}, {4, "down", 0, -1}}};

bool isHeldOut(const HandFrame& frame)
{
    // The comparison is strict: with the head at 2000 mm, a hand at 1720 is not held out, but one
    // at 1719 is.
    return frame.headPosition3d.z - START_DISTANCE_MM > frame.handPosition3d.z;
}

// Each direction is a unit vector along one axis, so swapping its components picks out the
// movement across it. For "right", a move of (-250, 99) gives 250 along and 99 across, and passes
// because 2.5 * 99 = 247.5; with 100 across it fails.
bool follows(const cv::Point3f& move, const Swipe& swipe)
{
    const float along = swipe.x * move.x + swipe.y * move.y;
    const float across = std::abs(swipe.y * move.x + swipe.x * move.y);
    return along > SWIPE_LENGTH_MM && along > SWIPE_DOMINANCE * across;
}

bool pointsAtCamera(const cv::Point3f& move)
{
    // Depth grows away from the camera, so a push makes z smaller.
    const float along = -move.z;
    return along > PUSH_LENGTH_MM && along > PUSH_DOMINANCE * std::abs(move.x) &&
           along > PUSH_DOMINANCE * std::abs(move.y);
}

} // namespace

void AnalogousRecognizer::addFrame(const HandFrame& frame)
{
    _history.push_back(frame);
    if (_history.size() > HISTORY_LENGTH)
        _history.pop_front();
}

void AnalogousRecognizer::recognize(std::vector<RecognizedGesture>& gestures)
{
    gestures.clear();
    if (_history.empty())
        return;
    const HandFrame& frame = _history.back();

    // Before the attempt can end: the frame that ends it may still complete a gesture.
    if (_state == State::STARTED) {
        if (std::optional<RecognizedGesture> gesture = findGesture()) {
            gestures.push_back(std::move(*gesture));
            _state = State::REPORTED;
        }
    }

    if (!isHeldOut(frame)) {
        _state = State::IDLE;
    } else if (_state == State::IDLE) {
        _state = State::STARTED;
        // Gestures are measured from here, not from the oldest frame in the history. The starting
        // frame itself is not searched for a gesture.
        _startPoint = frame.handPosition;
    }
}

std::optional<RecognizedGesture> AnalogousRecognizer::findGesture() const
{
    // Swipes are tried before the push, so a move that satisfies both counts as a swipe.
    const cv::Point3f move = _history.back().handPosition - _startPoint;
    for (const Swipe& swipe : SWIPES) {
        if (follows(move, swipe))
            return RecognizedGesture{swipe.id, swipe.name, TAG};
    }
    // A hand that is still on its way out may yet turn into a swipe.
    if (pointsAtCamera(move) && isHandMovingBack())
        return RecognizedGesture{PUSH_ID, "push", TAG};
    return std::nullopt;
}

bool AnalogousRecognizer::isHandMovingBack() const
{
    // Needs two frames to compare; equal depths do not count as moving back.
    const auto newest = _history.rbegin();
    return _history.size() > 1 && newest[0].handPosition3d.z > newest[1].handPosition3d.z;
}

void AnalogousRecognizer::reset()
{
    _history.clear();
    _state = State::IDLE;
}

void AnalogousRecognizer::getGestureNames(std::vector<std::string>& names) const
{
    // Not the order of the ids, but the one in which applications see them listed.
    names.insert(names.end(), {"left", "right", "down", "up", "push"});
}

void AnalogousRecognizer::getName(std::string& name) const
{
    name.clear();
}

void AnalogousRecognizer::addHandPoint(const HandPoint& point)
{
    if (point.position.z == 0) {
        // Only gaps after a stored frame are counted. A point with a hand restarts the count, so
        // the limit applies to misses in a row.
        if (!_history.empty() && ++_framesWithoutHand == MISSING_HAND_LIMIT) {
            _framesWithoutHand = 0;
            reset();
        }
        return;
    }

    _framesWithoutHand = 0;
    HandFrame frame;
    frame.handPosition = point.position;
    frame.handPosition3d = point.position;
    frame.headPosition3d = point.bodyPoint;
    addFrame(frame);
}

void AnalogousRecognizer::getLastGesture(std::string& name, int32_t& id) const
{
    name.clear();
    id = 0;
}

} // namespace qel::gesture_recognition
