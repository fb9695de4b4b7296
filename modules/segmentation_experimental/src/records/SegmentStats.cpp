/*
 * Turns raw motion counts into totals and into shares of the segment's pixels, which must number
 * more than 0 for finite results.
 */
#include "records/SegmentStats.h"

namespace qel::segmentation_experimental {

void SegmentStats::summarize(int pixelCount)
{
    const auto pixels = static_cast<float>(pixelCount);
    // Fills the shares and returns the total: counts of 6, 3 and 1 over 20 pixels give 0.3, 0.15
    // and 0.05, and 10.
    const auto shareOut = [pixels](const Counts& counts, Shares& shares) {
        int sum = 0;
        for (int k = 0; k < FRAMES; ++k) {
            shares[k] = counts[k] / pixels;
            sum += counts[k];
        }
        return sum;
    };

    leftPixels = shareOut(leftByAge, leftShare);
    arrivedPixels = shareOut(arrivedByAge, arrivedShare);
    fartherPixels = shareOut(fartherByRun, fartherShare);
    closerPixels = shareOut(closerByRun, closerShare);
    changeSum = shareOut(changeByRun, changeShare);

    leftFraction = leftPixels / pixels;
    arrivedFraction = arrivedPixels / pixels;
    fartherFraction = fartherPixels / pixels;
    closerFraction = closerPixels / pixels;
    changePerPixel = closerPixels + fartherPixels > 2 ? changeSum / pixels : 0;
}

} // namespace qel::segmentation_experimental
