#pragma once

#include "bodyclassifier/TableTree.h"

namespace qel::classification::bodyclassifier {

/// The trees that tell a depth pixel's body part. Used by one thread at a time.
class TableForest {
public:
    explicit TableForest(int classCount) : _classCount(classCount) {}
    TableForest(const TableForest&) = delete;
    TableForest& operator=(const TableForest&) = delete;

    /// Replaces the trees by those of a forest file: an int32 count, then each tree as
    /// `TableTree::read` takes it. Every error names the file; the trees before it stay loaded.
    void loadFromFile(const std::string& path);
    void setTreesName(const std::string& name);
    /// Adapts the probes to images of another scale: multiplies every offset by the ratio, drops
    /// the fraction and saturates. Throws `std::runtime_error` unless `denominator` is above 0.
    void rescaleOffsets(float numerator, float denominator);

    int classCount() const { return _classCount; }
    int treeCount() const { return static_cast<int>(_trees.size()); }
    TableTree& tree(int index) { return _trees[index]; }
    const TableTree& tree(int index) const { return _trees[index]; }

    /// The class that most trees give the pixel, the first to reach a tied count; 0 if no tree
    /// gives one below `classCount()`.
    int classifyPixel(const cv::Mat& depth, short x, short y) const;

    /// Once per image, before `preparePixels`.
    void prepareRowOffsets(const cv::Mat& depth);
    /// Readies one tree, or all, for `TableTree::evaluatePreparedLeafIndices` of `pixels`.
    void preparePixels(const PixelList& pixels, const cv::Mat& depth, int treeIndex);
    void preparePixels(const PixelList& pixels, const cv::Mat& depth);

private:
    void prepareProbes(const PixelList& pixels, const cv::Mat& depth);

    int _classCount;
    std::vector<TableTree> _trees;
    PixelProbes _probes;
};

} // namespace qel::classification::bodyclassifier
