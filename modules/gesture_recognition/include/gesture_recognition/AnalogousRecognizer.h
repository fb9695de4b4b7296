#pragma once

#include "gesture_recognition/Recognizer.h"
#include "gesture_recognition/TopHandFinder.h"

#include <deque>
#include <optional>

namespace qel::gesture_recognition {

/// Recognises "left", "right", "up", "down" and "push" from the hand's displacement.
///
/// An attempt lasts while the hand is held well in front of the head. It measures from the point
/// where it began, and yields one gesture at most.
class AnalogousRecognizer : public Recognizer {
public:
    void addFrame(const HandFrame& frame) override;
    void recognize(std::vector<RecognizedGesture>& gestures) override;
    bool isStarted() const override { return _state != State::IDLE; }
    void reset() override;
    void getGestureNames(std::vector<std::string>& names) const override;
    /// This recognizer has no name.
    void getName(std::string& name) const override;
    void addHandPoint(const HandPoint& point) override;
    /// This recognizer remembers no gesture.
    void getLastGesture(std::string& name, int32_t& id) const override;

private:
    enum class State { IDLE, STARTED, REPORTED };

    std::optional<RecognizedGesture> findGesture() const;
    bool isHandMovingBack() const;

    TopHandFinder _handFinder;
    State _state = State::IDLE;
    cv::Point3f _startPoint;
    std::deque<HandFrame> _history; ///< The newest frame last.
    int _framesWithoutHand = 0;
};

} // namespace qel::gesture_recognition
