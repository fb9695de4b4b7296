#pragma once

#include <string>

namespace qel::module {

/// Whether a depth node's creation info names a time-of-flight camera. For a USB device it begins
/// with the vendor and product ids in hexadecimal, as in "0b05/182c@1/4".
bool isTimeOfFlightDevice(const std::string& creationInfo);

} // namespace qel::module
