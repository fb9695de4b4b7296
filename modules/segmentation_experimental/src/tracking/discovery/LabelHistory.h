#pragma once

#include "tracking/TrackingInfo.h"

#include <vector>

namespace qel::segmentation_experimental {

/// Watches the large free segments for motion, by remembering for three frames at each pixel which
/// of them arrived there, which one left, and which way the depth has been changing.
class LabelHistory {
public:
    /// Sorts `tracking.freeSegments` by size, and writes the `stats` of the ten largest.
    void updateUserLabels(const SegmentsInfo& info, TrackingInfo& tracking);

private:
    /// A segment that came or went.
    struct Event {
        uint16_t id = 0; ///< In the current frame; 0 for no event.
        uint8_t age = 0; ///< Frames, from 1.
    };

    struct Pixel {
        Event arrived;
        Event left;
        uint8_t nearerRun = 0; ///< Frames in a row, up to three.
        uint8_t fartherRun = 0;
        bool stable = false; ///< The same segment is here as a frame ago.
        /// Depth that comes and goes with a projector shadow is no motion. These remember a shadow
        /// of this frame and of the one before while the pixel stays without depth.
        bool shadowHold = false;
        bool prevShadowHold = false;
    };

    void labelFollowedSegments(const SegmentList& freeSegments);
    void updateShadowHolds(const TrackingInfo& tracking);
    void updatePixels(const TrackingInfo& tracking);
    void updatePixel(Pixel& pixel, int label, int prevLabel, int depth, int prevDepth) const;
    void age(Event& event) const;
    void collectStats(const TrackingInfo& tracking);
    void countPixel(Pixel& pixel, int label, int change);

    int previousIdOf(int id) const;
    int currentIdOf(int previousId) const;

    cv::Mat1w _labels; ///< Ids of the followed segments; 0 elsewhere.
    cv::Mat1w _prevLabels;
    cv::Mat1b _shadow;
    cv::Mat1b _prevShadow;
    std::vector<Pixel> _pixelHistory; ///< In raster order.

    // Ids are given anew in every frame. These lists are indexed by id and hold 0 for none.
    std::vector<int> _previousIds;
    std::vector<int> _currentIds;
    std::vector<uint8_t> _knownIds; ///< Which ids were free segments in the frame before.
    std::vector<SegmentStats> _accumulators;
};

} // namespace qel::segmentation_experimental
