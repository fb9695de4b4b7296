#include "preprocessing/FastDepthMapPreprocessor.h"

#include <array>
#include <iostream>

namespace qel::segmentation_experimental {
namespace {

/// Regions of no more than this share of the image are noise.
constexpr double NOISE_FRACTION = 0.001;

/// How many fixed levels are 1 mm wide, how many 2 mm, and so on. Each further width comes once.
constexpr std::array LEVELS_OF_WIDTH{300, 60, 30, 20, 15, 12, 8, 6, 5, 4, 4,
                                     4,   3,  2,  2,  2,  2,  2, 2, 2, 2};

/// Adds levels below `depth` where the gap to it is wider than the spacing so far explains, so that
/// depths that nothing in the scene has do not bring distant surfaces together.
void bridgeGap(std::vector<int>& levels, int depth)
{
    if (levels.size() < 2)
        return;
    for (int spacing = levels.back() - levels[levels.size() - 2];
         2 * spacing < depth - levels.back(); ++spacing)
        levels.push_back(levels.back() + spacing);
}

} // namespace

bool FastDepthMapPreprocessor::process(SegmentsInfo& info)
{
    quantizeDepth(info);
    const auto minSize = static_cast<int>(info.workingDepth.total() * NOISE_FRACTION);
    info.segmentCount = _floodFiller.fill(info.segmentLabels, minSize, 1, info.levelMap,
                                          DepthContinuity{info.levelMap, info.workingDepth});
    return !info.depthLevels.empty();
}

void FastDepthMapPreprocessor::quantizeDepth(SegmentsInfo& info)
{
    try {
        if (!info.params.tofHacks) {
            if (noteDepths(info.workingDepth) || info.depthToLevel.empty())
                buildAdaptiveLevels(info);
        } else if (info.depthToLevel.empty()) {
            buildFixedLevels(info);
        }
    } catch (...) {
        // A table left half-built would be read beyond its end by the next frame: build it anew.
        info.depthToLevel.clear();
        throw;
    }

    info.levelMap.create(info.workingDepth.size());
    for (int row = 0; row < info.levelMap.rows; ++row) {
        const uint16_t* depths = info.workingDepth[row];
        std::transform(depths, depths + info.levelMap.cols, info.levelMap[row], [&](int depth) {
            return depth <= _maxDepth ? info.depthToLevel[depth] : 0;
        });
    }
}

void FastDepthMapPreprocessor::buildFixedLevels(SegmentsInfo& info) const
{
    info.depthLevels = {0};
    info.depthToLevel.clear();
    const auto depthCount = static_cast<size_t>(_maxDepth) + 1;
    for (size_t width = 1; info.depthToLevel.size() < depthCount; ++width) {
        const int levels = width <= LEVELS_OF_WIDTH.size() ? LEVELS_OF_WIDTH[width - 1] : 1;
        for (int i = 0; i < levels; ++i) {
            const auto level = static_cast<int>(info.depthLevels.size()) - 1;
            info.depthToLevel.insert(info.depthToLevel.end(), width, level);
            if (info.depthToLevel.size() <= depthCount)
                info.depthLevels.push_back(static_cast<int>(info.depthToLevel.size()));
        }
    }
    info.depthToLevel.resize(depthCount);
}

/// Whether any of the depths is seen for the first time.
bool FastDepthMapPreprocessor::noteDepths(const cv::Mat1w& depth)
{
    bool anyNew = false;
    for (int row = 0; row < depth.rows; ++row) {
        std::for_each(depth[row], depth[row] + depth.cols, [&](int reading) {
            if (reading > _maxDepth) {
                _seenDepths.resize(2 * reading + 1);
                _maxDepth = 2 * reading;
            }
            if (!_seenDepths[reading]) {
                _seenDepths[reading] = true;
                anyNew = true;
            }
        });
    }
    return anyNew;
}

void FastDepthMapPreprocessor::buildAdaptiveLevels(SegmentsInfo& info) const
{
    info.depthToLevel.assign(_maxDepth + 1, 0);
    info.depthLevels.clear();
    for (int depth = 1; depth <= _maxDepth; ++depth) {
        if (!_seenDepths[depth])
            continue;
        bridgeGap(info.depthLevels, depth);
        info.depthLevels.push_back(depth);
        info.depthToLevel[depth] = static_cast<int>(info.depthLevels.size());
    }
}

void printDepthAtClick(int event, int x, int y, int, void* image)
{
    constexpr int LEFT_BUTTON_DOWN = 1;
    constexpr int ZOOM = 4;

    const auto& depth = *static_cast<const cv::Mat1w*>(image);
    const cv::Point pixel(x / ZOOM, y / ZOOM);
    if (event == LEFT_BUTTON_DOWN && cv::Rect({}, depth.size()).contains(pixel))
        std::cout << "Depth at (" << pixel.x << ", " << pixel.y << ") : " << depth(pixel)
                  << std::endl;
}

} // namespace qel::segmentation_experimental
