#include "sample/TreeTraining.h"

#include "Parallel.h"
#include "normalization/Sampling.h"

#include <algorithm>
#include <optional>

namespace qel::sample {
namespace {

/// Pairs of probes tried at each node. They are tried side by side, as arrays with one entry for
/// each pair, which keeps a sample's image in the cache and lets the compiler use vectors.
constexpr int PAIRS = 96;
using PerPair = std::array<int16_t, PAIRS>;

/// Pixels; a pair's offsets stay within one of these.
constexpr std::array<int, 3> PROBE_REACHES{20, 50, utils::normalization::PROBE_BORDER};

/// A difference beyond this means that just one of the probes is off the body.
constexpr int16_t SILHOUETTE = 2000;
/// Tried with each pair: both silhouettes, and the differences at some of the node's samples.
constexpr int THRESHOLDS = 6;

using ClassCounts = std::array<int, CLASS_COUNT>;

/// Off the image this reads its frame, which is 0 like the padding that the skeletonizers add.
int depthAt(const cv::Mat_<uint16_t>& depth, int x, int y)
{
    return depth(std::clamp(y, 0, depth.rows - 1), std::clamp(x, 0, depth.cols - 1));
}

struct Probes {
    PerPair dx{}, dy{};

    /// `depthAt` of every probe.
    PerPair read(const cv::Mat_<uint16_t>& depth, const Sample& sample) const
    {
        const int16_t cols = depth.cols, lastCol = depth.cols - 1, lastRow = depth.rows - 1;
        std::array<int32_t, PAIRS> places;
        for (int i = 0; i < PAIRS; ++i) {
            const int16_t x = sample.x + dx[i], y = sample.y + dy[i];
            places[i] = std::min(std::max<int16_t>(y, 0), lastRow) * cols +
                        std::min(std::max<int16_t>(x, 0), lastCol);
        }
        const uint16_t* pixels = depth[0];
        PerPair depths;
        for (int i = 0; i < PAIRS; ++i)
            depths[i] = pixels[places[i]];
        return depths;
    }
};

/// A node's samples: a stretch of the trainer's list.
struct Branch {
    int node;
    std::vector<Sample>::iterator begin, end;

    int size() const { return static_cast<int>(end - begin); }
};

/// Finds the best of some random tests for one node.
class SplitSearch {
public:
    /// `nLogN[n]` is n log n, up to the number of `samples`.
    SplitSearch(const std::vector<TrainingImage>& images, const std::vector<Sample>& samples,
                const std::vector<float>& nLogN, cv::RNG& rng)
        : _nLogN(nLogN), _sampleCount(samples.size())
    {
        drawProbes(rng);
        std::vector<PerPair> differences;
        differences.reserve(samples.size());
        for (const Sample& sample : samples)
            differences.push_back(differencesAt(images[sample.image].depth, sample));

        _thresholds[0].fill(-SILHOUETTE);
        _thresholds[1].fill(SILHOUETTE);
        for (int t = 2; t < THRESHOLDS; ++t) {
            for (int i = 0; i < PAIRS; ++i)
                _thresholds[t][i] = differences[rng.uniform(0, _sampleCount)][i];
        }
        for (int s = 0; s < _sampleCount; ++s)
            count(samples[s].cls, differences[s]);
    }

    /// The test that leaves the least entropy, if any leaves less than there is.
    std::optional<TreeNode> best() const
    {
        constexpr float LEAST_GAIN = 0.01f;
        float least = _nLogN[_sampleCount] - LEAST_GAIN;
        for (const Tally& tally : _tallies)
            least -= _nLogN[tally.total];

        std::optional<TreeNode> best;
        for (int t = 0; t < THRESHOLDS; ++t) {
            for (int i = 0; i < PAIRS; ++i) {
                if (const float entropy = entropyAfter(t, i); entropy < least) {
                    least = entropy;
                    best = nodeOf(t, i);
                }
            }
        }
        return best;
    }

private:
    /// The samples of one class.
    struct Tally {
        uint8_t cls;
        int total = 0;
        std::array<PerPair, THRESHOLDS> goingRight{};
    };

    /// Half of the pairs compare with the pixel itself.
    void drawProbes(cv::RNG& rng)
    {
        for (int i = 0; i < PAIRS; ++i) {
            const int reach = PROBE_REACHES[i % PROBE_REACHES.size()];
            const auto draw = [&](Probes& probes) {
                probes.dx[i] = rng.uniform(-reach, reach + 1);
                probes.dy[i] = rng.uniform(-reach, reach + 1);
            };
            draw(_first);
            if (i % 2)
                draw(_second);
        }
    }

    PerPair differencesAt(const cv::Mat_<uint16_t>& depth, const Sample& sample) const
    {
        PerPair differences = _first.read(depth, sample);
        const PerPair second = _second.read(depth, sample);
        for (int i = 0; i < PAIRS; ++i)
            differences[i] -= second[i];
        return differences;
    }

    void count(uint8_t cls, const PerPair& differences)
    {
        auto tally = std::find_if(_tallies.begin(), _tallies.end(),
                                  [&](const Tally& known) { return known.cls == cls; });
        if (tally == _tallies.end())
            tally = _tallies.insert(tally, Tally{cls});
        ++tally->total;
        for (int t = 0; t < THRESHOLDS; ++t) {
            for (int i = 0; i < PAIRS; ++i)
                tally->goingRight[t][i] += differences[i] > _thresholds[t][i];
        }
    }

    /// Summed over the samples: a side with n samples, n_c of class c, has n log n - sum n_c log
    /// n_c.
    float entropyAfter(int threshold, int pair) const
    {
        int right = 0;
        float ofClasses = 0;
        for (const Tally& tally : _tallies) {
            const int count = tally.goingRight[threshold][pair];
            right += count;
            ofClasses += _nLogN[count] + _nLogN[tally.total - count];
        }
        return _nLogN[right] + _nLogN[_sampleCount - right] - ofClasses;
    }

    TreeNode nodeOf(int threshold, int pair) const
    {
        const auto offset = [&](const PerPair& all) { return static_cast<int8_t>(all[pair]); };
        return {offset(_first.dx),
                offset(_first.dy),
                offset(_second.dx),
                offset(_second.dy),
                _thresholds[threshold][pair],
                0,
                0};
    }

    const std::vector<float>& _nLogN;
    int _sampleCount;
    Probes _first, _second;
    std::array<PerPair, THRESHOLDS> _thresholds;
    std::vector<Tally> _tallies;
};

/// Grows a tree level by level, the nodes of a level in parallel.
class TreeTrainer {
public:
    TreeTrainer(const Settings& settings, const TrainingSet& set, int depth, uint64_t seed)
        : _settings(settings),
          _images(set.images),
          _samples(set.samples),
          _seed(seed),
          _nodes(size_t{1} << depth),
          _nLogN(settings.samplesPerSplit + 1)
    {
        for (size_t n = 1; n < _nLogN.size(); ++n)
            _nLogN[n] = static_cast<float>(n * std::log(n));
    }

    std::vector<TreeNode> train()
    {
        std::vector<Branch> level{{1, _samples.begin(), _samples.end()}};
        while (!level.empty()) {
            std::vector<std::vector<Branch>> children(level.size());
            forEachInParallel(level.size(), [&](int i) { children[i] = grow(level[i]); });
            level.clear();
            for (const std::vector<Branch>& pair : children)
                level.insert(level.end(), pair.begin(), pair.end());
        }
        fillBelowLeaves();
        return std::move(_nodes);
    }

private:
    /// Makes the branch's node, and returns its children: two or none.
    std::vector<Branch> grow(const Branch& branch)
    {
        ClassCounts counts{};
        std::for_each(branch.begin, branch.end,
                      [&](const Sample& sample) { ++counts[sample.cls]; });
        const auto majority = std::max_element(counts.begin(), counts.end());

        const bool maySplit = 2u * branch.node < _nodes.size() &&
                              branch.size() >= _settings.smallestSplit && *majority < branch.size();
        const std::optional<TreeNode> split = maySplit ? findSplit(branch) : std::nullopt;
        if (!split) {
            _nodes[branch.node].threshold = TreeNode::LEAF;
            _nodes[branch.node].cls = static_cast<uint8_t>(majority - counts.begin());
            return {};
        }

        _nodes[branch.node] = *split;
        // Stable, so that neighbours in the list go on sharing their images.
        const auto middle =
            std::stable_partition(branch.begin, branch.end,
                                  [&](const Sample& sample) { return goesLeft(sample, *split); });
        return {{2 * branch.node, branch.begin, middle}, {2 * branch.node + 1, middle, branch.end}};
    }

    std::optional<TreeNode> findSplit(const Branch& branch) const
    {
        cv::RNG rng = rngOfTask(_seed, branch.node);
        std::vector<Sample> chosen(std::min(branch.size(), _settings.samplesPerSplit));
        const bool takesAll = static_cast<int>(chosen.size()) == branch.size();
        for (size_t i = 0; i < chosen.size(); ++i)
            chosen[i] = branch.begin[takesAll ? i : rng.uniform(0, branch.size())];
        return SplitSearch(_images, chosen, _nLogN, rng).best();
    }

    bool goesLeft(const Sample& sample, const TreeNode& split) const
    {
        const cv::Mat_<uint16_t>& depth = _images[sample.image].depth;
        return depthAt(depth, sample.x + split.dx1, sample.y + split.dy1) -
                   depthAt(depth, sample.x + split.dx2, sample.y + split.dy2) <=
               split.threshold;
    }

    void fillBelowLeaves()
    {
        for (size_t node = 2; node < _nodes.size(); ++node) {
            if (const TreeNode& parent = _nodes[node / 2]; !parent.isSplit()) {
                _nodes[node].threshold = TreeNode::FILLER;
                _nodes[node].cls = parent.cls;
            }
        }
    }

    const Settings& _settings;
    const std::vector<TrainingImage>& _images;
    std::vector<Sample> _samples;
    uint64_t _seed;
    std::vector<TreeNode> _nodes;
    std::vector<float> _nLogN;
};

} // namespace

std::vector<TreeNode> trainTree(const Settings& settings, const TrainingSet& set, int depth,
                                uint64_t seed)
{
    return TreeTrainer(settings, set, depth, seed).train();
}

} // namespace qel::sample
