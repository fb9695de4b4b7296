/*
 * Turns one frame's working depth into segments, and into superpixels that each lie within one
 * segment. The clustering runs on one pool while the calling thread segments the depth, with the
 * background subtraction beside it on a second pool. Only when all of this has finished are the
 * superpixels split along the segment borders, since that needs both label images; their records
 * come last.
 */
#include "preprocessing/PreprocessingStage.h"

#include <map>

namespace qel::segmentation_experimental {
namespace {

// Updates both means without going over their other pixels again. `from` must hold at least two
// pixels, or its new mean divides by zero. If three pixels average a depth of 1000, taking out one
// at 1300 leaves (3000 - 1300) / 2 = 850.
void movePoint(const cv::Point3f& point, SuperpixelCentroid& from, SuperpixelCentroid& to)
{
    to.center = (to.center * to.pixelCount + point) / (to.pixelCount + 1);
    ++to.pixelCount;
    from.center = (from.center * from.pixelCount - point) / (from.pixelCount - 1);
    --from.pixelCount;
}

} // namespace

void PreprocessingStage::process(SegmentsInfo& info, const BackgroundSubtractor& subtractor)
{
    const Pool::ScopeGuard clustering(_slicPool);
    _slicPool.schedule([this, &info] { _slic.process(info, _superpixels); });
    preprocessDepth(info, subtractor);
    _slicPool.wait();

    pairSuperpixelsWithSegments(info);
    writeSuperpixelRecords(info);
}

void PreprocessingStage::preprocessDepth(SegmentsInfo& info, const BackgroundSubtractor& subtractor)
{
    const Pool::ScopeGuard subtracting(_depthPool);
    _depthPool.schedule([&] { subtractor.subtract(info); });
    _depthPreprocessor.process(info);
    _depthPool.wait();

    _extractor.extract(info);
}

/// A superpixel belongs to the segment under its first pixel. What it covers of any other segment
/// becomes a superpixel of its own.
void PreprocessingStage::pairSuperpixelsWithSegments(SegmentsInfo& info)
{
    std::vector<SuperpixelCentroid>& centroids = _superpixels.centroids;
    std::vector<int>& owners = info.superpixelSegments;
    owners.assign(centroids.size(), 0);
    info.superpixelLabels = _superpixels.labels;

    std::map<std::pair<int, int>, size_t> offcuts;
    const auto offcutOf = [&](int superpixel, int segment) {
        const auto [entry, isNew] = offcuts.try_emplace({superpixel, segment}, centroids.size());
        if (isNew) {
            centroids.emplace_back();
            owners.push_back(segment);
        }
        return static_cast<uint16_t>(entry->second);
    };

    for (int row = 0; row < info.superpixelLabels.rows; ++row) {
        uint16_t* superpixels = info.superpixelLabels[row];
        const uint16_t* segments = info.segmentLabels[row];
        for (int col = 0; col < info.superpixelLabels.cols; ++col) {
            uint16_t& superpixel = superpixels[col];
            const int segment = segments[col];
            if (superpixel == 0 || segment == 0) {
                superpixel = 0;
            } else if (owners[superpixel] == 0) {
                // This pixel stays with the superpixel, so `movePoint` never takes its last one.
                owners[superpixel] = segment;
            } else if (owners[superpixel] != segment) {
                // Must come before `centroids` is indexed, because a new offcut may reallocate the
                // vector.
                const uint16_t offcut = offcutOf(superpixel, segment);
                movePoint(info.pointAt({col, row}), centroids[superpixel], centroids[offcut]);
                superpixel = offcut;
            }
        }
    }
}

void PreprocessingStage::writeSuperpixelRecords(SegmentsInfo& info) const
{
    const auto solidAngleOfPixel =
        static_cast<float>(std::abs(info.camera.invFx * info.camera.invFy));

    info.superpixels.resize(_superpixels.centroids.size());
    for (size_t index = 1; index < info.superpixels.size(); ++index) {
        if (info.superpixelSegments[index] == 0)
            continue;
        const auto& [center, pixelCount] = _superpixels.centroids[index];
        // A pixel's footprint grows with the square of its depth: at z = 2000 and inverse focal
        // lengths of 0.002 it is 4 by 4, so 16 pixels cover 256.
        const float area = center.z * (pixelCount * center.z * solidAngleOfPixel);
        info.superpixels[index] = {static_cast<int>(index), center, area, pixelCount};
    }
}

} // namespace qel::segmentation_experimental
