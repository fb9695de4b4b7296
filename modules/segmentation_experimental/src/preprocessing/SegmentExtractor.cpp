/*
 * Counts the pixels under each label, makes a segment for each of the largest labels, then walks
 * the image again to hand every pixel to its segment or to zero its label. Measuring comes last
 * because it needs the finished pixel lists. A table indexed by label, null where a region gets no
 * segment, links the steps.
 */
#include "preprocessing/SegmentExtractor.h"

#include <algorithm>
#include <functional>

namespace qel::segmentation_experimental {
namespace {

constexpr size_t MAX_SEGMENTS = 60;
/// The real-world figures of a segment are estimated from no more of its pixels than this.
constexpr int MAX_SAMPLES = 250;

void makeBorderSegments(SegmentsInfo& info)
{
    // Border ids are negative, so they cannot collide with image labels in the shared map. Borders
    // stay out of `segments`, which therefore holds only segments with pixels.
    for (const int id : {LEFT_BORDER, RIGHT_BORDER, TOP_BORDER, BOTTOM_BORDER}) {
        const auto border = std::make_shared<DepthSegment>();
        border->id = border->userId = id;
        info.reservedSegments.push_back(border);
        info.segmentMap[id] = border;
    }
}

void collectPixels(cv::Mat1w& labels, const SegmentList& segmentOfLabel)
{
    for (int row = 0; row < labels.rows; ++row) {
        uint16_t* rowLabels = labels[row];
        for (int col = 0; col < labels.cols; ++col) {
            // Entry 0 of the table is null as well, so unlabelled pixels take the other branch and
            // stay 0.
            if (DepthSegment* segment = segmentOfLabel[rowLabels[col]].get())
                segment->registerPixel({col, row});
            else
                rowLabels[col] = 0;
        }
    }
}

void measure(DepthSegment& segment, const SegmentsInfo& info)
{
    const Camera& camera = info.camera;
    const int pixelCount = segment.size();
    // Rounding up keeps the samples within the limit: 250 pixels give a stride of 1, 251 give 2
    // and so 126 samples. A segment is only made for a label with pixels, so the stride is at
    // least 1.
    const int stride = (pixelCount + MAX_SAMPLES - 1) / MAX_SAMPLES;

    cv::Point3f sum;
    int samples = 0;
    for (int i = 0; i < pixelCount; i += stride) {
        const cv::Point3f point = info.pointAt(segment.pixels[i]);
        segment.accumulatePoint(point, camera.pixelAreaFactor);
        sum += point;
        ++samples;
    }
    // Unlike the real-world figures, this share is counted over all pixels, not just the samples.
    const auto backgroundPixels =
        std::count_if(segment.pixels.begin(), segment.pixels.end(),
                      [&](cv::Point pixel) { return info.backgroundMask(pixel) != 0; });

    // Scales sums over samples up to the whole segment: 1000 pixels at stride 4 give 250 samples
    // and a factor of 4. The bounds and box volume remain those of the samples alone.
    const float pixelsPerSample = static_cast<float>(pixelCount) / samples;
    segment.pixelCount = pixelCount;
    segment.center = sum / samples;
    segment.moments *= pixelsPerSample;
    segment.area *= pixelsPerSample;
    segment.imageFraction = static_cast<float>(pixelCount) / (camera.width * camera.height);
    segment.backgroundFraction = static_cast<float>(backgroundPixels) / pixelCount;
    segment.normalizeRect(camera.width, camera.height);
}

} // namespace

void SegmentExtractor::extract(SegmentsInfo& info)
{
    // Must precede measuring, which converts pixels to real-world points through this camera.
    info.camera = Camera(info.params, info.workingDepth.size());
    info.segments.clear();
    info.reservedSegments.clear();
    info.segmentMap.clear();
    makeBorderSegments(info);

    countPixels(info);
    const SegmentList segmentOfLabel = makeLargestSegments();
    collectPixels(info.segmentLabels, segmentOfLabel);
    for (const SegmentPtr& segment : segmentOfLabel) {
        if (!segment)
            continue;
        measure(*segment, info);
        info.segments.push_back(segment);
        info.segmentMap[segment->id] = segment;
    }
}

void SegmentExtractor::countPixels(const SegmentsInfo& info)
{
    const cv::Mat1w& labels = info.segmentLabels;
    // Labels run from 0 to `segmentCount` inclusive, hence the extra entry.
    _pixelCounts.assign(info.segmentCount + 1, 0);
    for (int row = 0; row < labels.rows; ++row)
        std::for_each(labels[row], labels[row] + labels.cols,
                      [this](int label) { ++_pixelCounts[label]; });
}

SegmentList SegmentExtractor::makeLargestSegments() const
{
    std::vector<std::pair<int, int>> countsAndLabels;
    for (size_t label = 1; label < _pixelCounts.size(); ++label) {
        if (_pixelCounts[label] > 0)
            countsAndLabels.emplace_back(_pixelCounts[label], label);
    }
    // Pairs compare by count first, so between equal counts the higher label wins a place.
    std::sort(countsAndLabels.begin(), countsAndLabels.end(), std::greater());
    countsAndLabels.resize(std::min(countsAndLabels.size(), MAX_SEGMENTS));

    // Indexing by label rather than by rank lets the caller find a pixel's segment directly and
    // list the segments by ascending id.
    SegmentList segments(_pixelCounts.size());
    for (const auto& [pixelCount, label] : countsAndLabels) {
        segments[label] = std::make_shared<DepthSegment>();
        segments[label]->id = label;
        segments[label]->pixels.reserve(pixelCount);
    }
    return segments;
}

} // namespace qel::segmentation_experimental
