#pragma once

#include "records/SegmentsInfo.h"

#include <map>
#include <optional>

namespace qel::segmentation_experimental {

/// The pairs of pixels at which a segment a meets a segment b.
struct ContactRecord {
    int count = 0;
    int64_t depthSum = 0; ///< Of a's side minus b's, in millimetres.
    cv::Point a;          ///< The two ends of the last pair.
    cv::Point b;
};

/// Finds where segments touch each other or the sides of the seen area. Short gaps without depth
/// are bridged, and so is the shadow that a structured-light projector casts beside a near object.
class NeighbourFinder {
public:
    /// Writes every segment's `neighbours` and `borderPixels`, and the shadows to `scratchMask`.
    void findNeighbours(SegmentsInfo& info);

    /// Of the last frame; a contact is kept under the smaller id first.
    std::optional<ContactRecord> getContact(int a, int b) const;

private:
    /// The columns and rows just outside an area.
    struct Sides {
        int left, right, top, bottom;
    };

    /// A pixel of a segment, or a place on a border.
    struct Sample {
        int label;
        cv::Point pixel;
        int depth;
    };

    struct Limits;

    void scan(SegmentsInfo& info, const Sides& sides);
    void meetVertically(const Sample& current, const Sample& above, const SegmentsInfo& info,
                        const Limits& limits);
    void meetHorizontally(const Sample& current, const Sample& left, SegmentsInfo& info,
                          const Limits& limits);
    void addContact(const Sample& a, const Sample& b, int difference);
    void growDepthBounds(const cv::Mat1w& depth);
    void linkSegments(SegmentsInfo& info) const;

    std::map<std::pair<int, int>, ContactRecord> _contacts;
    /// Around everywhere that depth was ever seen at this size: sensors leave blank margins.
    Sides _depthBounds{};
    cv::Size _boundsSize;
};

} // namespace qel::segmentation_experimental
