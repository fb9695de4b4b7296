#pragma once

#include "io/Json.h"
#include "segmentation/SegmentationSettings.h"
#include "segmentation_interface/UserSegmentatorParams.h"

namespace qel::segmentation {

// Readers of the configuration's section "Segmentation". Each throws, naming the key, at the first
// required value that is missing or unusable.

/// `focalLength` is in pixels of the input.
SegmentationSettings readSettings(const utils::io::JsonNode& section, float focalLength);

/// An unknown mode is the dynamic one.
BackgroundSettings readBackgroundSettings(const utils::io::JsonNode& section);

/// The fields of view are in radians.
UserSegmentatorParams readExperimentalParams(const utils::io::JsonNode& section,
                                             float horizontalFov, float verticalFov);

} // namespace qel::segmentation
