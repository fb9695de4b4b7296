#include "preprocessing/FastSLICPreprocessor.h"

#include "CpuMeasurement.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

constexpr int BLOCK_SIDE = 4;
constexpr int ITERATIONS = 2;
/// Depth counts double, so that clusters rather spread along a surface than step off it.
constexpr float DEPTH_WEIGHT = 2;

/// Points and sums are features: real-world points with weighted depth.
struct SlicCluster {
    void add(const cv::Point3f& feature)
    {
        sum += feature;
        ++pixelCount;
    }

    void remove(const cv::Point3f& feature)
    {
        sum -= feature;
        --pixelCount;
    }

    float squaredDistance(const cv::Point3f& feature) const
    {
        const cv::Point3f offset = feature - center;
        return offset.dot(offset);
    }

    cv::Point3f center;
    int pixelCount = 0;
    cv::Point3f sum;
};

/// What a row or a column of the image contributes to its pixels' features and labels.
struct Line {
    float slope;  ///< Y / Z of a row, X / Z of a column.
    int block;    ///< The block that it is seeded into.
    int previous; ///< The two blocks that it lies between.
    int next;
};

/// The seeds are shifted by half a block, so that a pixel's own block is always a candidate.
/// The last block runs to the edge of the image.
std::vector<Line> linesOf(int size, double center, double inverseFocalLength)
{
    const int lastBlock = size / BLOCK_SIDE - 1;
    const auto blockAt = [=](int position) {
        return std::clamp(position / BLOCK_SIDE, 0, lastBlock);
    };

    std::vector<Line> lines(size);
    for (int i = 0; i < size; ++i) {
        lines[i] = {static_cast<float>((i - center) * inverseFocalLength),
                    blockAt(i - BLOCK_SIDE / 2), blockAt(i - BLOCK_SIDE), blockAt(i)};
    }
    return lines;
}

/// The clustering of one frame. `depth` and `labels` are borrowed.
class Clustering {
public:
    Clustering(const cv::Mat1w& depth, const Camera& camera, cv::Mat1w& labels)
        : _depth(depth),
          _labels(labels),
          _rows(linesOf(depth.rows, camera.cy, camera.invFy)),
          _cols(linesOf(depth.cols, camera.cx, camera.invFx)),
          _blockCols(depth.cols / BLOCK_SIDE),
          _clusters(depth.rows / BLOCK_SIDE * _blockCols + 1)
    {}

    void seed()
    {
        forEachPixel(
            [this](const Line& row, const Line& col, const cv::Point3f& feature, uint16_t& label) {
                label = labelOf(row.block, col.block);
                _clusters[label].add(feature);
            });
    }

    void updateCenters()
    {
        for (SlicCluster& cluster : _clusters) {
            if (cluster.pixelCount > 0)
                cluster.center = cluster.sum / cluster.pixelCount;
        }
    }

    void reassignPixels()
    {
        forEachPixel(
            [this](const Line& row, const Line& col, const cv::Point3f& feature, uint16_t& label) {
                uint16_t nearest = label;
                float nearestDistance = _clusters[label].squaredDistance(feature);
                const auto consider = [&](uint16_t candidate) {
                    const SlicCluster& cluster = _clusters[candidate];
                    const float distance = cluster.squaredDistance(feature);
                    if (distance < nearestDistance && cluster.pixelCount > 0) {
                        nearest = candidate;
                        nearestDistance = distance;
                    }
                };
                consider(labelOf(row.previous, col.previous));
                consider(labelOf(row.previous, col.next));
                consider(labelOf(row.next, col.previous));
                consider(labelOf(row.next, col.next));
                if (nearest != label) {
                    _clusters[label].remove(feature);
                    _clusters[nearest].add(feature);
                    label = nearest;
                }
            });
    }

    void writeCentroids(std::vector<SuperpixelCentroid>& centroids) const
    {
        centroids.resize(_clusters.size());
        for (size_t label = 1; label < _clusters.size(); ++label) {
            const auto& [center, pixelCount, sum] = _clusters[label];
            centroids[label].pixelCount = pixelCount;
            if (pixelCount > 0)
                centroids[label].center =
                    cv::Point3f(sum.x, sum.y, sum.z / DEPTH_WEIGHT) / pixelCount;
        }
    }

private:
    uint16_t labelOf(int blockRow, int blockCol) const
    {
        return static_cast<uint16_t>(blockRow * _blockCols + blockCol + 1);
    }

    /// Skips the pixels without depth.
    template <typename Action>
    void forEachPixel(Action&& action)
    {
        for (int y = 0; y < _depth.rows; ++y) {
            const Line row = _rows[y];
            const uint16_t* depths = _depth[y];
            uint16_t* labels = _labels[y];
            for (int x = 0; x < _depth.cols; ++x) {
                if (depths[x] == 0)
                    continue;
                const float z = depths[x];
                const Line& col = _cols[x];
                action(row, col, cv::Point3f(z * col.slope, z * row.slope, z * DEPTH_WEIGHT),
                       labels[x]);
            }
        }
    }

    const cv::Mat1w& _depth;
    cv::Mat1w& _labels;
    const std::vector<Line> _rows;
    const std::vector<Line> _cols;
    const int _blockCols;
    std::vector<SlicCluster> _clusters; ///< By label.
};

} // namespace

void FastSLICPreprocessor::process(const SegmentsInfo& info, SuperpixelInfo& superpixels)
{
    measureAsSegmentation();
    const cv::Mat1w& depth = info.workingDepth;
    superpixels.labels.create(depth.size());
    superpixels.labels = 0;
    if (depth.rows < BLOCK_SIDE || depth.cols < BLOCK_SIDE) {
        superpixels.centroids.resize(1);
        return;
    }

    Clustering clustering(depth, Camera(info.params, depth.size()), superpixels.labels);
    clustering.seed();
    for (int i = 0; i < ITERATIONS; ++i) {
        clustering.updateCenters();
        clustering.reassignPixels();
    }
    clustering.writeCentroids(superpixels.centroids);
}

} // namespace qel::segmentation_experimental
