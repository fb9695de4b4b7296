#pragma once

#include <string>

namespace qel::segmentation {

/// The parameters of the classic segmentations. Lengths are in millimetres; counts of pixels hold
/// at 640 x 480 and are scaled with the area of the working image.
struct SegmentationSettings {
    int userTableSize = 100;      ///< Ids stay below this.
    float focalLength = 575.816f; ///< Pixels of the input.
    float scaleFactor = 1;        ///< The working size as a share of the input's.
    int minCheckDistance = 1000;  ///< Stereo: the longest step. Motion: room around a newcomer.
    float motionThreshold = 10;   ///< Thousands of moving pixels that make a person.
    int maxDistance = 4000;       ///< Nobody is looked for beyond this depth.
    int voteMinimum = 100;        ///< Lead in pixels by which a label wins a component back.
    int seenExtentMinimum = 200;  ///< A person no wider or no taller than this is not seen.
    int candidateMinimum = 5000;  ///< Pixels that a component must exceed to start a person.
    bool promotionOff = false;    ///< Keeps everybody tentative.
    int missLimit = 60;           ///< Frames unseen after which a person is forgotten.
    int extentMaximum = 3000;     ///< What is larger along any axis is no person.
    int minHumanTTL = 0;          ///< The age in frames that a person must exceed to be reported.
    float floorMaxError = 100;    ///< The floor's thickness, and how far its estimate may drift.
    int median = 0;               ///< Aperture of the median filter of the labels, 0 for none.
    int skipFrames = 0;           ///< Frames ignored at the start; negative ignores all.
    bool pixelization = false;    ///< Removes the pixels on broad depth edges.
    std::string floorDetectorType = "FloorDetector";
    std::string segmentationType = "StereoSegmentation";
};

} // namespace qel::segmentation
