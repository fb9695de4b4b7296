#pragma once

#include "scene/Camera.h"
#include "scene/Person.h"

#include <string>
#include <vector>

namespace qel::recording {

/// Who is in view in each frame of a recording.
using Sequence = std::vector<std::vector<scene::Person>>;

/// Writes a recording of `camera` that shows `sequence`, a frame for each entry, without noise.
/// Throws, naming the file, on failure.
void writeRecording(const std::string& path, const scene::Camera& camera, const Sequence& sequence);

/// Writes a recording of a depth sensor (640 x 480, 1200 mm above the floor, looking down by 8
/// degrees) that watches an empty room and then the gesturer of `Choreography`, alone. The depth
/// has no noise, which would make the file twenty times as large. The file depends on nothing but
/// the code. Throws, naming the file, on failure.
void writeSampleRecording(const std::string& path);

} // namespace qel::recording
