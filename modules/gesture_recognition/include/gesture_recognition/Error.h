#pragma once

#include <string>

namespace qel::gesture_recognition {

/// What the gesture code throws. It is no `std::exception`.
struct Error {
    std::string message;
};

} // namespace qel::gesture_recognition
