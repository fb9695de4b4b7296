#pragma once

#include "gesture_recognition/HandFrame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel::gesture_recognition {

struct RecognizedGesture {
    int32_t id = 0; ///< From 1, in the recognizer's own numbering.
    std::string name;
    int32_t tag = 0; ///< The same for all gestures of one kind of recognizer.
};

/// Turns the positions of one hand into gestures. For one thread at a time.
class Recognizer {
public:
    /// Reads what `saveToFile` wrote: a new recognizer of the saved class, or null. Throws `Error`
    /// if the file cannot be opened, and Boost's `archive_exception` for what is wrong inside it.
    static std::unique_ptr<Recognizer> build(const std::string& path);
    /// Writes the class of `recognizer`, which may be null, as a Boost text archive. Throws `Error`
    /// if the file cannot be opened.
    static void saveToFile(const Recognizer* recognizer, const std::string& path);

    virtual ~Recognizer() = default;

    virtual void addFrame(const HandFrame& frame) = 0;
    /// Replaces `gestures` by those that the newest frame completes.
    virtual void recognize(std::vector<RecognizedGesture>& gestures) = 0;
    /// Whether the hand is attempting a gesture.
    virtual bool isStarted() const = 0;
    /// Forgets the frames and any attempt.
    virtual void reset() = 0;
    /// Appends to `names`.
    virtual void getGestureNames(std::vector<std::string>& names) const = 0;
    virtual void getName(std::string& name) const = 0;
    /// As `addFrame`, for the result of a hand finder, which may be "no hand".
    virtual void addHandPoint(const HandPoint& point) = 0;
    /// An empty name and id 0 if the recognizer remembers none.
    virtual void getLastGesture(std::string& name, int32_t& id) const = 0;
};

} // namespace qel::gesture_recognition
