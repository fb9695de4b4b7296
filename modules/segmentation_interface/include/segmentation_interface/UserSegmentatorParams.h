#pragma once

#include <string>

/// What the experimental segmentation and the box cutter know of the camera.
struct UserSegmentatorParams {
    enum class Mode { TimeOfFlight = 0, Default = 1, StructuredLight = 2 };

    Mode mode = Mode::Default;
    float horizontalFov = 1.02f; ///< Radians.
    float verticalFov = 0.81f;   ///< Radians.
    bool unmirrored = false;     ///< Whether X grows with the image column.
    bool tofHacks = false;       ///< Clean the depth up as a time-of-flight camera needs it.
    bool userFinderOn = false;   ///< Give a person who was lost and comes back their old id.
};

/// How the experimental segmentation tells the room from the people in it.
struct BackgroundSettings {
    enum class Mode { Dynamic = 0, StaticFirstFrame = 1, StaticMemory = 2 };

    Mode mode = Mode::Dynamic;
    std::string picturePath; ///< A 16-bit depth picture of the empty room, for `StaticMemory`.
    int calibrationFrames = 30;
};
