#pragma once

#include <array>

namespace qel::segmentation_experimental {

/// How a segment without a user has moved in the last frames.
///
/// Sideways motion shows as pixels at which the segment has arrived and pixels that it has left;
/// motion along the line of sight shows as runs of frames in which a pixel came closer or went
/// farther. Entry k of a list is for an age or run of k + 1 frames. Shares and fractions are
/// divided by the segment's pixel count.
struct SegmentStats {
    static constexpr int FRAMES = 3;
    using Counts = std::array<int, FRAMES>;
    using Shares = std::array<float, FRAMES>;

    /// Derives everything else from the five lists of counts.
    void summarize(int pixelCount);

    Counts leftByAge{};
    Counts arrivedByAge{};
    Counts fartherByRun{};
    Counts closerByRun{};
    Counts changeByRun{}; ///< Summed absolute depth change in millimetres.

    Shares leftShare{};
    Shares arrivedShare{};
    Shares fartherShare{};
    Shares closerShare{};
    Shares changeShare{};

    int leftPixels = 0;
    int arrivedPixels = 0;
    int fartherPixels = 0;
    int closerPixels = 0;
    float changeSum = 0;

    float leftFraction = 0;
    float arrivedFraction = 0;
    float fartherFraction = 0;
    float closerFraction = 0;
    float changePerPixel = 0; ///< 0 unless more than two pixels changed.
};

} // namespace qel::segmentation_experimental
