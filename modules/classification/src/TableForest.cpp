/*
 * Loads a forest, rescales its probes and takes the majority vote of its trees for a pixel. For
 * batches it owns one set of probes that its trees borrow by pointer, so an image and its pixels
 * are prepared once and then serve every tree.
 */
#include "bodyclassifier/TableForest.h"

#include "NegativeCount.h"

#include <cmath>

namespace qel::classification::bodyclassifier {

void TableForest::loadFromFile(const std::string& path)
{
    auto file = utils::io::BinaryReader::open(path, "Cannot open input file");
    if (file.remaining() < sizeof(int32_t))
        throw std::runtime_error("Cannot read forest: " + path);
    const int count = file.read<int32_t>();
    // A file too short for the count has thrown by now and left the old trees in place; from here
    // on they are gone, even if the count is negative.
    _trees.clear();
    if (count < 0)
        throw NegativeCount(path, "trees");

    // Grown tree by tree, so that a false count runs into the end of the file and not of memory.
    for (int i = 0; i < count; ++i) {
        TableTree tree;
        tree.read(file);
        _trees.push_back(std::move(tree));
    }
}

void TableForest::setTreesName(const std::string& name)
{
    for (TableTree& tree : _trees)
        tree.name = name;
}

void TableForest::rescaleOffsets(float numerator, float denominator)
{
    constexpr double SAME_SCALE = 0.001;
    // Written as a negation so that a NaN denominator is refused too.
    if (!(denominator > 0) || !std::isfinite(numerator / denominator))
        throw std::runtime_error("Cannot rescale the forest by " + std::to_string(numerator) +
                                 " / " + std::to_string(denominator));
    if (std::abs(numerator - denominator) < SAME_SCALE)
        return;
    for (TableTree& tree : _trees)
        tree.scaleOffsets(numerator / denominator);
}

int TableForest::classifyPixel(const cv::Mat& depth, short x, short y) const
{
    std::array<uint8_t, 256> votes{};
    int winner = 0;
    for (const TableTree& tree : _trees) {
        const int cls = tree.getLeafClass(depth, x, y);
        // Only a strictly higher count takes the lead: for the classes 3, 5, 5, 3 the winner is 5,
        // which reaches two votes first.
        if (cls < _classCount && ++votes[cls] > votes[winner])
            winner = cls;
    }
    return winner;
}

void TableForest::prepareRowOffsets(const cv::Mat& depth)
{
    _probes.setImage(depth);
}

void TableForest::preparePixels(const PixelList& pixels, const cv::Mat& depth, int treeIndex)
{
    prepareProbes(pixels, depth);
    // The next call refills these same probes, so the tree has to be evaluated before other pixels
    // are prepared.
    _trees[treeIndex]._sharedProbes = &_probes;
}

void TableForest::preparePixels(const PixelList& pixels, const cv::Mat& depth)
{
    prepareProbes(pixels, depth);
    for (TableTree& tree : _trees)
        tree._sharedProbes = &_probes;
}

void TableForest::prepareProbes(const PixelList& pixels, const cv::Mat& depth)
{
    // Compares only the buffer's address. An image of another shape in the same buffer therefore
    // needs prepareRowOffsets first, or the old stride stays in use.
    if (depth.data != _probes.image().data)
        _probes.setImage(depth);
    _probes.setPixels(pixels);
}

} // namespace qel::classification::bodyclassifier
