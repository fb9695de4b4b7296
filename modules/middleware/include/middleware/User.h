#pragma once

#include <cstdint>

namespace qel::halvane {

/// One person in one frame, as the segmentation hands them to the nodes and the skeletonizers.
struct User {
    int32_t id = 0; ///< The value of this person's pixels in the label map.

    /// The centre in the image: fractions of the width and the height, and depth in millimetres.
    /// All 0 from the classic segmentations.
    float u = 0;
    float v = 0;
    float depth = 0;

    /// The centre of mass in millimetres: X to the image's right, Y up, Z away. Z is 0 if unknown.
    float X = 0;
    float Y = 0;
    float Z = 0;

    /// The bounding box in fractions of the image; the whole image if unknown.
    float top = 0;
    float bottom = 1;
    float left = 0;
    float right = 1;

    float missingFraction = 0; ///< The share of the person's usual area that is not seen.
};

} // namespace qel::halvane
