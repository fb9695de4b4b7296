/*
 * Turns the pixel labels written by a splitter into segments of their own. The pixels of all split
 * segments are first grouped into numbered connected parts; one pass over the image then fills a
 * new segment for each number and relabels its pixels. Grouping has to be finished before that,
 * because it compares the old segment labels.
 */
#include "tracking/matching/SplitPieceBuilder.h"

#include <algorithm>

namespace qel::segmentation_experimental {

SegmentList SplitPieceBuilder::build(SegmentsInfo& info, const TrackingInfo& tracking)
{
    // The list starts with one null pointer per piece, and each is filled in at the first pixel
    // with its number.
    SegmentList pieces(labelPieces(info, tracking.labels));
    for (int row = 0; row < _pieceLabels.rows && !pieces.empty(); ++row) {
        for (int col = 0; col < _pieceLabels.cols; ++col) {
            const cv::Point pixel(col, row);
            const int number = _pieceLabels(pixel);
            if (number == 0)
                continue;
            SegmentPtr& piece = pieces[number - 1];
            if (!piece) {
                piece = std::make_shared<DepthSegment>();
                // Numbers start at 1, so with a `segmentCount` of 12 the first piece gets id 13.
                piece->id = info.segmentCount + number;
                piece->userId = tracking.labels(pixel);
            }
            piece->addPixel(pixel, info.pointAt(pixel), info.camera.pixelAreaFactor);
            info.segmentLabels(pixel) = static_cast<uint16_t>(piece->id);
        }
    }

    for (const SegmentPtr& piece : pieces) {
        piece->split = true;
        // What the splitter gave to nobody is the room, and must not be attached to a user again.
        piece->backgroundFraction = 1;
        piece->normalizeRect(info.camera.width, info.camera.height);
        info.segmentMap[piece->id] = piece;
    }
    // The map is sorted by id, so its last key is the highest one in use, now including the
    // pieces.
    info.segmentCount = info.segmentMap.empty() ? 0 : std::max(info.segmentMap.rbegin()->first, 0);
    return pieces;
}

/// Returns the number of pieces.
int SplitPieceBuilder::labelPieces(const SegmentsInfo& info, const cv::Mat1w& userLabels)
{
    _splitMask.create(info.segmentLabels.size());
    _splitMask = 0;
    for (const SegmentPtr& segment : info.segments) {
        if (!segment->split)
            continue;
        for (const cv::Point pixel : segment->pixels)
            _splitMask(pixel) = 1;
    }
    return _floodFiller.fill(_pieceLabels, 0, 1, _splitMask, [&](cv::Point a, cv::Point b) {
        // Comparing the segment labels keeps two touching split segments apart even where both
        // were given to the same user.
        return info.segmentLabels(a) == info.segmentLabels(b) && userLabels(a) == userLabels(b);
    });
}

} // namespace qel::segmentation_experimental
