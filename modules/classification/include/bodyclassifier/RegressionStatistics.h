#pragma once

#include "io/BinaryReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel::skeletonization::skeletonizer {

/// A leaf's vote for a joint. Cast by a pixel at P, it lands at P - (dx, dy, dz).
template <typename Offset>
struct statStruct {
    Offset dx, dy, dz; ///< Millimetres; x right, y up, z away from the camera.
    uint8_t joint;     ///< The vote cloud that it goes to.
    float weight;
};

/// A vote exactly as a statistics file stores it.
struct VoteRecord {
    int16_t dx, dy, dz;
    int16_t reserved;
    float weight;
    uint8_t joint;
    uint8_t padding[3];
};
static_assert(sizeof(VoteRecord) == 16);

/// A vote of the dense form, in memory and in its file. The default is "no vote".
struct LeafJointVote {
    int16_t dx = INT16_MAX, dy = INT16_MAX, dz = INT16_MAX;
    int16_t reserved = 0;
    float weight = -1;
};
static_assert(sizeof(LeafJointVote) == 12);

template <typename Vote>
class RegressionStatReaderLite;

/// What the leaves of one tree vote for, in the sparse form (any number of votes for each leaf) or
/// the dense one (one for each leaf and joint). Read once, and then safe from several threads.
template <typename Vote>
class RegressionStatistics {
public:
    /// The votes of one leaf, which live as long as the statistics.
    struct Votes {
        const Vote* first = nullptr;
        uint32_t count = 0;

        const Vote* begin() const { return first; }
        const Vote* end() const { return first + count; }
        size_t size() const { return count; }
    };

    /// The file that was read last.
    const std::string& path() const { return _path; }
    /// These two are -1 until a file is read.
    int leafCount() const { return _leafCount; }
    int jointCount() const { return _jointCount; }
    /// The number of leaf blocks in the sparse file.
    int leafRecordCount() const { return _leafRecordCount; }

    /// The sparse form; empty for a leaf without votes.
    Votes leafVotes(int leaf) const
    {
        if (static_cast<size_t>(leaf) >= _runs.size())
            return {};
        return {_votes.data() + _runs[leaf].first, _runs[leaf].count};
    }
    /// Every vote of the sparse file.
    const std::vector<Vote>& votes() const { return _votes; }

    /// The dense form, after `readDense`.
    const LeafJointVote& leafJointVote(int leaf, int joint) const
    {
        return _leafJointVotes[static_cast<size_t>(leaf) * _jointCount + joint];
    }
    /// Reads the int32s leafCount and jointCount, then leafCount blocks of an int32 leaf and
    /// jointCount `LeafJointVote`s. Throws, naming the file, if it is damaged.
    void readDense(utils::io::BinaryReader& file);

    void clear() { *this = {}; }

private:
    friend class RegressionStatReaderLite<Vote>;

    struct Run {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    std::string _path;
    int _leafCount = -1;
    int _jointCount = -1;
    int _leafRecordCount = 0;
    std::vector<Vote> _votes;
    std::vector<Run> _runs; ///< Into `_votes`, by leaf, up to the last leaf that has a block.
    std::vector<LeafJointVote> _leafJointVotes;
};

/// Reads the sparse form: the int32s leafCount, blockCount and jointCount, then blocks of an int32
/// leaf, an int32 count and that many `VoteRecord`s. Of two blocks for one leaf the later holds.
template <typename Vote>
class RegressionStatReaderLite {
public:
    /// False if there is not even a header. Any other damage is an exception that names the file.
    /// Either way `statistics` stays as it was.
    bool read(RegressionStatistics<Vote>& statistics, utils::io::BinaryReader& file) const;
};

/// The only kind there is.
using TreeStatistics = RegressionStatistics<statStruct<short>>;

} // namespace qel::skeletonization::skeletonizer
