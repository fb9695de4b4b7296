/*
 * Loads a binary decision tree from a flat array of records and takes depth-image pixels through
 * it to a class or a leaf index. Node n has its children at 2n and 2n + 1, so its parent is n / 2
 * and record 0 is never walked. read() checks the table before any walk, and the walks rely on
 * that. The leaf index and the reach are derived from the nodes and must follow their changes.
 */
#include "bodyclassifier/TableTree.h"

#include <algorithm>
#include <cassert>
#include <iostream>

namespace qel::classification::bodyclassifier {
namespace {

constexpr int ROOT = 1;
constexpr int MAX_DEPTH = 30;

template <typename Error>
[[noreturn]] void refuse(const utils::io::BinaryReader& file, const std::string& problem)
{
    std::clog << problem << std::endl;
    throw Error(file.path() + ": " + problem);
}

int sampleOrZero(const cv::Mat& depth, int x, int y)
{
    return x >= 0 && y >= 0 && x < depth.cols && y < depth.rows ? depth.at<uint16_t>(y, x) : 0;
}

// Class 0 is kept for splits. A split on the bottom level is refused because its children 2n and
// 2n + 1 would lie past the array.
bool mayFollowSplit(const TreeNode& node, bool isAtBottom)
{
    if (node.isSplit())
        return !isAtBottom && node.hasProbes() && node.cls == 0;
    return node.threshold == TreeNode::LEAF && !node.hasProbes() && node.cls != 0;
}

bool isFillerOf(const TreeNode& node, const TreeNode& parent)
{
    return node.threshold == TreeNode::FILLER && !node.hasProbes() && node.cls == parent.cls;
}

} // namespace

void TableTree::read(utils::io::BinaryReader& file)
{
    clear();
    // A file too short to hold the depth gives 0, which the range check then refuses.
    const int depth = file.remaining() >= sizeof(int32_t) ? file.read<int32_t>() : 0;
    if (depth < 1 || depth > MAX_DEPTH)
        refuse<STTInvalidDump>(file, "Can't read maximal depth");
    const uint64_t recordCount = uint64_t{1} << depth;
    // Checked before the array is read, because a depth of 30 claims 2^30 records however short
    // the file is.
    if (file.remaining() / sizeof(TreeNode) < recordCount)
        refuse<STTInvalidDump>(file, "Can't read nodes");

    _nodes = file.readArray<TreeNode>(recordCount);
    _depth = depth;
    if (!isConsistent()) {
        clear();
        refuse<STTNotConsistent>(file, "Table tree is not consistent");
    }
    buildLeafIndex();
    measureReach();
}

void TableTree::clear()
{
    _nodes = std::vector<TreeNode>();
    _leafIndex = std::vector<int32_t>();
    _depth = _leafCount = _reach = 0;
}

bool TableTree::isConsistent() const
{
    if (_depth < 2)
        return false;
    // Every path must be splits, one leaf, then fillers, which holds if each node suits its
    // parent. The root counts as a split whatever its record says.
    const int firstAtBottom = 1 << (_depth - 1);
    for (int n = ROOT + 1; n <= nodeCount(); ++n) {
        const TreeNode& parent = _nodes[n / 2];
        const bool followsSplit = n / 2 == ROOT || parent.isSplit();
        if (followsSplit ? !mayFollowSplit(_nodes[n], n >= firstAtBottom)
                         : !isFillerOf(_nodes[n], parent))
            return false;
    }
    return true;
}

void TableTree::buildLeafIndex()
{
    _leafCount = 0;
    _leafIndex.assign(_nodes.size(), -1);
    // Leaves are numbered in node order. A filler takes its parent's number, which is already set
    // because n / 2 < n. With leaves at 2, 6 and 7 and a split at 3, nodes 4 and 5 get 0 like node
    // 2, and nodes 6 and 7 get 1 and 2.
    for (int n = ROOT; n <= nodeCount(); ++n)
        _leafIndex[n] = _nodes[n].threshold == TreeNode::LEAF ? _leafCount++ : _leafIndex[n / 2];
}

void TableTree::buildLeafIndexIfMissing()
{
    if (_leafIndex.empty())
        buildLeafIndex();
}

void TableTree::scaleOffsets(float factor)
{
    for (TreeNode& node : _nodes) {
        if (!node.hasProbes())
            continue;
        // The clamp has to precede the cast, which truncates towards zero: a factor of 0.5 turns
        // -7 into -3, and 2 turns 100 into 127.
        for (int8_t* offset : {&node.dx1, &node.dy1, &node.dx2, &node.dy2})
            *offset = static_cast<int8_t>(
                std::clamp<double>(*offset * static_cast<double>(factor), INT8_MIN, INT8_MAX));
    }
    // walk() compares the margin with the reach, so the reach must follow the new offsets.
    measureReach();
}

void TableTree::measureReach()
{
    int reach = 0;
    for (int n = ROOT; n <= nodeCount(); ++n) {
        const TreeNode& node = _nodes[n];
        if (node.hasProbes())
            reach = std::max({reach, std::abs(node.dx1), std::abs(node.dy1), std::abs(node.dx2),
                              std::abs(node.dy2)});
    }
    _reach = reach;
}

int TableTree::findLeafNode(const cv::Mat& depth, short x, short y) const
{
    assert(!empty());
    int n = ROOT;
    while (_nodes[n].threshold != TreeNode::LEAF) {
        const TreeNode& node = _nodes[n];
        const int difference = sampleOrZero(depth, x + node.dx1, y + node.dy1) -
                               sampleOrZero(depth, x + node.dx2, y + node.dy2);
        n = 2 * n + (difference > node.threshold);
    }
    return n;
}

void TableTree::evaluateLeafIndices(const cv::Mat& depth, const PixelList& pixels,
                                    std::vector<int>& out)
{
    walk(prepareOwnProbes(depth, pixels), pixels, out);
    toLeafIndices(out);
}

void TableTree::evaluateClasses(const cv::Mat& depth, const PixelList& pixels,
                                std::vector<int>& out)
{
    walk(prepareOwnProbes(depth, pixels), pixels, out);
    for (int& entry : out)
        entry = _nodes[entry].cls;
}

// The shared probes must already hold these same pixels in the same order; the assertion compares
// only their number.
void TableTree::evaluatePreparedLeafIndices(const PixelList& pixels, std::vector<int>& out) const
{
    assert(_sharedProbes && _sharedProbes->size() == pixels.size());
    walk(*_sharedProbes, pixels, out);
    toLeafIndices(out);
}

const PixelProbes& TableTree::prepareOwnProbes(const cv::Mat& depth, const PixelList& pixels)
{
    _ownProbes.setImage(depth);
    _ownProbes.setPixels(pixels);
    return _ownProbes;
}

void TableTree::walk(const PixelProbes& probes, const PixelList& pixels,
                     std::vector<int>& nodes) const
{
    assert(!empty());
    const size_t count = pixels.size();
    nodes.resize(count);
    // With a margin smaller than the reach, all pixels go through findLeafNode(), which checks
    // each probe against the image. It returns the leaf itself, not a node of the bottom level,
    // but class and leaf index are the same for both.
    if (probes.margin() < _reach) {
        for (size_t k = 0; k < count; ++k)
            nodes[k] = findLeafNode(probes.image(), pixels[k].column, pixels[k].row);
        return;
    }

    // All pixels take one step before any takes the next: the steps of a level do not depend on
    // each other and have no branch, so that their cache misses overlap.
    std::fill(nodes.begin(), nodes.end(), ROOT);
    // A pixel that meets its leaf early goes on through fillers. Either child will do, since both
    // carry the leaf's class and index. In a tree of depth 3 each pixel takes two steps.
    for (int level = 1; level < _depth; ++level) {
        for (size_t k = 0; k < count; ++k) {
            const TreeNode& node = _nodes[nodes[k]];
            const int difference =
                probes.sample(k, node.dx1, node.dy1) - probes.sample(k, node.dx2, node.dy2);
            nodes[k] = 2 * nodes[k] + (difference > node.threshold);
        }
    }
}

void TableTree::toLeafIndices(std::vector<int>& nodes) const
{
    for (int& entry : nodes)
        entry = _leafIndex[entry];
}

} // namespace qel::classification::bodyclassifier
