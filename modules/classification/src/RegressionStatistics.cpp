/*
 * Parses the two binary forms of a tree's leaf votes. Both readers check the counts and leaf
 * numbers as they go and build the result aside, so an exception midway leaves the caller's
 * statistics untouched. The sparse form keeps all votes in one array, with a run of first index
 * and count for each leaf.
 */
#include "bodyclassifier/RegressionStatistics.h"

#include "NegativeCount.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer {
namespace {

using utils::io::BinaryReader;

/// A few bytes of a sparse file can name any leaf, and the table of leaves grows to hold it.
/// A tree with more leaves than this would take 200 MB by itself.
constexpr int MAX_LEAVES = 1 << 23;

int readCount(BinaryReader& file, const char* items)
{
    const int count = file.read<int32_t>();
    if (count < 0)
        throw classification::NegativeCount(file.path(), items);
    return count;
}

size_t readLeaf(BinaryReader& file, int leafCount)
{
    const int leaf = file.read<int32_t>();
    if (leaf < 0 || leaf >= std::min(leafCount, MAX_LEAVES))
        throw std::runtime_error(file.path() + ": there is no leaf " + std::to_string(leaf));
    return leaf;
}

} // namespace

template <typename Vote>
void RegressionStatistics<Vote>::readDense(BinaryReader& file)
{
    const int leafCount = readCount(file, "leaves");
    const size_t jointCount = readCount(file, "joints");
    // Comes before the allocation, so that the table is sized by counts the file has room for.
    // With 20 joints a block takes 4 + 20 * 12 = 244 bytes.
    file.require(leafCount, sizeof(int32_t) + jointCount * sizeof(LeafJointVote));

    // Starts out as "no vote" throughout, which is what a leaf without a block keeps when another
    // leaf has two.
    std::vector<LeafJointVote> table(leafCount * jointCount);
    for (int block = 0; block < leafCount; ++block) {
        const size_t leaf = readLeaf(file, leafCount);
        for (size_t joint = 0; joint < jointCount; ++joint)
            table[leaf * jointCount + joint] = file.read<LeafJointVote>();
    }

    clear();
    _path = file.path();
    _leafCount = leafCount;
    _jointCount = static_cast<int>(jointCount);
    _leafJointVotes = std::move(table);
}

template <typename Vote>
bool RegressionStatReaderLite<Vote>::read(RegressionStatistics<Vote>& statistics,
                                          BinaryReader& file) const
{
    constexpr size_t HEADER_SIZE = 3 * sizeof(int32_t);
    constexpr size_t BLOCK_HEADER_SIZE = 2 * sizeof(int32_t);
    if (file.remaining() < HEADER_SIZE)
        return false;

    RegressionStatistics<Vote> result;
    result._path = file.path();
    result._leafCount = readCount(file, "leaves");
    result._leafRecordCount = readCount(file, "blocks");
    result._jointCount = readCount(file, "joints");
    file.require(result._leafRecordCount, BLOCK_HEADER_SIZE);
    // What remains after the block headers is votes: two blocks with five votes in all leave 96
    // bytes, and (96 - 2 * 8) / 16 = 5.
    result._votes.reserve((file.remaining() - result._leafRecordCount * BLOCK_HEADER_SIZE) /
                          sizeof(VoteRecord));

    for (int block = 0; block < result._leafRecordCount; ++block) {
        const size_t leaf = readLeaf(file, result._leafCount);
        const uint32_t count = readCount(file, "votes");
        // Grows but never shrinks, as blocks may come in any leaf order; skipped leaves get an
        // empty run.
        result._runs.resize(std::max(result._runs.size(), leaf + 1));
        // Taken before the votes are appended, so the size is the index of the first one. A second
        // block for the leaf replaces the run, while the earlier votes stay in the array.
        result._runs[leaf] = {static_cast<uint32_t>(result._votes.size()), count};
        for (const VoteRecord& vote : file.readArray<VoteRecord>(count))
            result._votes.push_back({vote.dx, vote.dy, vote.dz, vote.joint, vote.weight});
    }
    statistics = std::move(result);
    return true;
}

// The member templates are defined in this source file, so another vote type needs its own
// instantiation here.
template class RegressionStatistics<statStruct<short>>;
template class RegressionStatReaderLite<statStruct<short>>;

} // namespace qel::skeletonization::skeletonizer
