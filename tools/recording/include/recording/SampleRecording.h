#pragma once

#include <string>

namespace qel::recording {

/// Writes a recording of a depth sensor (640 x 480, 1200 mm above the floor, looking down by 8
/// degrees) that watches an empty room and then the gesturer of `Choreography`, alone. The depth
/// has no noise, which would make the file twenty times as large. The file depends on nothing but
/// the code. Throws, naming the file, on failure.
void writeSampleRecording(const std::string& path);

} // namespace qel::recording
