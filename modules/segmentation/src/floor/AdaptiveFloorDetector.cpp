#include "floor/AdaptiveFloorDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cassert>

namespace qel::segmentation {
namespace {

constexpr int DEPTH_LIMIT = 8000;
constexpr int BIN_DEPTH = 32;
constexpr int BIN_COUNT = DEPTH_LIMIT / BIN_DEPTH;
constexpr int BAND_WIDTH = 8;

bool isInRange(short depth)
{
    return depth > 0 && depth < DEPTH_LIMIT;
}

} // namespace

void AdaptiveFloorDetector::setPointCloud(const utils::math::PointCloud* pointCloud)
{
    _pointCloud = pointCloud;
}

void AdaptiveFloorDetector::cutFloor(const cv::Mat_<short>& depth, cv::Mat_<short>& out,
                                     int /*margin*/)
{
    constexpr int MINIMUM_EVIDENCE = 300;

    assert(_pointCloud && depth.size() == _pointCloud->size());
    _countdown = std::max(_countdown - 1, 0);
    findLowestRows(depth);
    buildFloorModel(MINIMUM_EVIDENCE);
    keepAboveFloor(depth, out);
}

/// The columns left over after the last whole band belong to it.
int AdaptiveFloorDetector::bandOf(int column) const
{
    return std::min(column / BAND_WIDTH, _model.cols - 1);
}

void AdaptiveFloorDetector::findLowestRows(const cv::Mat_<short>& depth)
{
    _model.create(BIN_COUNT, std::max(depth.cols / BAND_WIDTH, 1));
    _model = 0;
    for (int row = 0; row < depth.rows; ++row) {
        for (int column = 0; column < depth.cols; ++column) {
            if (const short z = depth(row, column); isInRange(z))
                _model(z / BIN_DEPTH, bandOf(column)) = static_cast<float>(row);
        }
    }
}

void AdaptiveFloorDetector::buildFloorModel(int minimumEvidence)
{
    constexpr int HALF_HEIGHT_IN_MARGINS = 24;
    constexpr float BELOW_THE_IMAGE = 10000;

    const int margin = _pointCloud->cy() / HALF_HEIGHT_IN_MARGINS;
    cv::medianBlur(_model, _model, 3);
    _model -= margin;
    // The floor is never seen higher at one depth than at a greater one.
    for (int bin = BIN_COUNT - 2; bin >= 0; --bin)
        lowerToFollow(bin, bin + 1, 0);

    const std::optional<Slope> slope = measureSlope(static_cast<float>(margin), minimumEvidence);
    if (!slope) {
        _model = BELOW_THE_IMAGE;
        return;
    }
    // Where furniture or people hide the floor, it is taken to run on as it does elsewhere.
    for (int bin = slope->meanBin; bin >= 0; --bin)
        lowerToFollow(bin, bin + 1, slope->rowsPerBin);
    for (int bin = std::max(slope->meanBin, 1); bin < BIN_COUNT; ++bin)
        lowerToFollow(bin, bin - 1, -slope->rowsPerBin);
    levelAcrossBands(margin);
}

/// A cell is evidence if the line rises, by less than `maxRise` rows, within the next few bins.
std::optional<AdaptiveFloorDetector::Slope>
AdaptiveFloorDetector::measureSlope(float maxRise, int minimumEvidence) const
{
    constexpr int LOOK_AHEAD = 4;

    int count = 0;
    int binSum = 0;
    float riseSum = 0;
    for (int bin = BIN_COUNT - 1 - LOOK_AHEAD; bin >= 0; --bin) {
        for (int band = 0; band < _model.cols; ++band) {
            for (int ahead = 1; ahead <= LOOK_AHEAD; ++ahead) {
                const float rise = _model(bin, band) - _model(bin + ahead, band);
                if (rise > 0 && rise < maxRise) {
                    ++count;
                    binSum += bin;
                    riseSum += rise;
                    break;
                }
            }
        }
    }
    if (count < minimumEvidence)
        return std::nullopt;
    return Slope{binSum / count, riseSum / static_cast<float>(count)};
}

/// Brings the line at `bin` at least `rows` below the line at `neighbourBin`, in every band.
void AdaptiveFloorDetector::lowerToFollow(int bin, int neighbourBin, float rows)
{
    for (int band = 0; band < _model.cols; ++band)
        _model(bin, band) = std::max(_model(bin, band), _model(neighbourBin, band) + rows);
}

/// Lets no band's line lie more than `tolerance` rows above the lowest at the same depth.
void AdaptiveFloorDetector::levelAcrossBands(int tolerance)
{
    for (int bin = 1; bin < BIN_COUNT; ++bin) {
        float* first = _model[bin];
        float* last = first + _model.cols;
        const int lowest = std::max(static_cast<int>(*std::max_element(first, last)), 0);
        const auto limit = static_cast<float>(lowest - tolerance);
        std::transform(first, last, first, [limit](float row) { return std::max(row, limit); });
    }
}

void AdaptiveFloorDetector::keepAboveFloor(const cv::Mat_<short>& depth, cv::Mat_<short>& out) const
{
    out.create(depth.size());
    for (int row = 0; row < depth.rows; ++row) {
        for (int column = 0; column < depth.cols; ++column) {
            const short z = depth(row, column);
            const bool isAbove =
                isInRange(z) && static_cast<float>(row) < _model(z / BIN_DEPTH, bandOf(column));
            out(row, column) = isAbove ? z : short{0};
        }
    }
}

} // namespace qel::segmentation
