#pragma once

#include "bodyclassifier/PixelProbes.h"
#include "io/BinaryReader.h"

#include <stdexcept>
#include <string>

namespace qel::classification::bodyclassifier {

/// A forest file that ends early or gives an impossible depth.
class STTInvalidDump : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A table of nodes that is not a tree of splits, leaves and fillers.
class STTNotConsistent : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One node, exactly as the forest file stores it. A pixel goes right when the depth at its first
/// probe minus the depth at its second exceeds the threshold.
struct TreeNode {
    static constexpr int16_t LEAF = 32766;
    /// Pads the table below a leaf and repeats its class, so that all walks are equally long.
    static constexpr int16_t FILLER = 32767;

    int8_t dx1, dy1, dx2, dy2; ///< Columns and rows from the pixel; 0 unless this is a split.
    int16_t threshold;         ///< Millimetres, or LEAF or FILLER.
    uint8_t cls;               ///< The body part, from 1; 0 at a split.
    uint8_t reserved;

    bool isSplit() const { return threshold < LEAF; }
    bool hasProbes() const { return (dx1 | dy1 | dx2 | dy2) != 0; }
};
static_assert(sizeof(TreeNode) == 8);

/// A decision tree stored as a complete binary tree: node 1 is the root, and the children of node
/// n are 2n and 2n + 1. Leaves are numbered from 0 in the order of their nodes.
///
/// Images are CV_16U, and a probe outside the image reads 0. Only a tree that has been read may be
/// walked. The single-pixel walks are safe from several threads; the batch walks are not.
class TableTree {
public:
    /// Reads the int32 depth and 2^depth nodes. Throws `STTInvalidDump` or `STTNotConsistent`.
    void read(utils::io::BinaryReader& file);
    void clear();

    bool empty() const { return _nodes.empty(); }
    bool isConsistent() const;
    /// Numbers the leaves, which `read` has done already.
    void buildLeafIndex();
    void buildLeafIndexIfMissing();

    /// The number of levels.
    int depth() const { return _depth; }
    int nodeCount() const { return (1 << _depth) - 1; }
    int leafCount() const { return _leafCount; }
    const TreeNode& node(int number) const { return _nodes[number]; }

    /// The number of the leaf node that the pixel in column `x` and row `y` reaches.
    int findLeafNode(const cv::Mat& depth, short x, short y) const;
    int getLeafClass(const cv::Mat& depth, short x, short y) const
    {
        return _nodes[findLeafNode(depth, x, y)].cls;
    }
    int getLeafIndex(const cv::Mat& depth, short x, short y) const
    {
        return _leafIndex[findLeafNode(depth, x, y)];
    }

    /// The same for many pixels at once, and much faster; `out` gets one entry for each.
    void evaluateLeafIndices(const cv::Mat& depth, const PixelList& pixels, std::vector<int>& out);
    void evaluateClasses(const cv::Mat& depth, const PixelList& pixels, std::vector<int>& out);
    /// For the `pixels` that `TableForest::preparePixels` has just prepared for this tree.
    void evaluatePreparedLeafIndices(const PixelList& pixels, std::vector<int>& out) const;

    std::string name;

private:
    friend class TableForest;

    void scaleOffsets(float factor);
    void measureReach();
    const PixelProbes& prepareOwnProbes(const cv::Mat& depth, const PixelList& pixels);
    /// Gives each pixel's leaf node, or a filler below it.
    void walk(const PixelProbes& probes, const PixelList& pixels, std::vector<int>& nodes) const;
    void toLeafIndices(std::vector<int>& nodes) const;

    int _depth = 0;
    int _leafCount = 0;
    int _reach = 0; ///< The longest offset of any probe, in pixels.
    std::vector<TreeNode> _nodes;
    std::vector<int32_t> _leafIndex; ///< By node; -1 at splits.
    PixelProbes _ownProbes;
    const PixelProbes* _sharedProbes = nullptr; ///< Those of the forest that owns this tree.
};

} // namespace qel::classification::bodyclassifier
