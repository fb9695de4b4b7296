#include "Guards.h"
#include "SamplePipeline.h"

#include "testing/Errors.h"

#include "io/Json.h"
#include "segmentation/PeopleTracker.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace qel::robustness {
namespace {

using skeletonization::skeletonizer::Skeleton;

// What a damaged file may become. A loader must refuse it by name or work with it.
enum class Damage { CUT, CHANGED_BYTES, EXTREME_NUMBERS, NON_FINITE_NUMBERS };
constexpr int DAMAGE_COUNT = 4;

/// Every damage at several lengths and places. Enough to run in seconds under the sanitizers.
constexpr uint64_t USUAL_SEEDS = 12;

/// 32-bit words that a count, an index or a size may be read from.
constexpr std::array<int32_t, 8> EXTREME_WORDS{0,         -1,      1,       INT32_MIN,
                                               INT32_MAX, 1 << 30, 1 << 20, 0x0000ffff};
constexpr std::array<const char*, 8> EXTREME_TEXTS{
    "2147483647", "-2147483648", "4294967296", "-1", "0", "999999999999", "1e38", "-1e38"};
/// With the largest float, whose first product overflows.
constexpr std::array<float, 4> NON_FINITE_WORDS{std::numeric_limits<float>::quiet_NaN(),
                                                std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity(), 3e38f};
constexpr std::array<const char*, 5> NON_FINITE_TEXTS{"nan", "inf", "-inf", "NaN", "1e999"};

/// Counts and sizes usually stand at the head of a file, so that half of all words land there.
constexpr size_t HEAD_BYTES = 256;

struct Damaged {
    std::string content;
    std::string description;
};

size_t wordOffset(cv::RNG& rng, size_t size)
{
    if (size < sizeof(int32_t))
        return 0;
    const size_t words = size / sizeof(int32_t);
    const size_t range = rng.uniform(0, 2) ? std::min(words, HEAD_BYTES / sizeof(int32_t)) : words;
    return static_cast<size_t>(rng.uniform(0.0, 1.0) * range) * sizeof(int32_t);
}

/// Where a binary file keeps its counts and indices, beyond the head.
enum class Layout { OTHER, FOREST, SPARSE_VOTES };

/// The offsets of the 32-bit counts and indices of a file of `layout`, as far as they can be found.
std::vector<size_t> countOffsets(Layout layout, const std::string& bytes)
{
    const auto wordAt = [&bytes](size_t offset) {
        int32_t word = 0;
        if (offset + sizeof word <= bytes.size())
            std::memcpy(&word, &bytes[offset], sizeof word);
        return word;
    };
    std::vector<size_t> offsets;
    if (layout == Layout::FOREST) {
        // The number of trees, then each tree's depth before its 2^depth nodes of 8 bytes.
        constexpr size_t NODE_BYTES = 8;
        offsets.push_back(0);
        for (size_t at = sizeof(int32_t); at < bytes.size() && wordAt(at) > 0 && wordAt(at) < 31;
             at += sizeof(int32_t) + (size_t{1} << wordAt(at)) * NODE_BYTES)
            offsets.push_back(at);
    } else if (layout == Layout::SPARSE_VOTES) {
        // Leaves, blocks and joints, then each block's leaf and count before its votes.
        constexpr size_t VOTE_BYTES = 16;
        offsets = {0, 4, 8};
        for (size_t at = 12; at + 8 <= bytes.size() && wordAt(at + 4) >= 0;
             at += 8 + static_cast<size_t>(wordAt(at + 4)) * VOTE_BYTES) {
            offsets.push_back(at);
            offsets.push_back(at + 4);
        }
    }
    return offsets;
}

/// The start and length of the first number of `text` at or after `start`; length 0 if none.
std::pair<size_t, size_t> numberAt(const std::string& text, size_t start)
{
    while (start < text.size() && !std::isdigit(static_cast<unsigned char>(text[start])))
        ++start;
    if (start == text.size())
        return {0, 0};
    const auto isPart = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' ||
               c == '+';
    };
    while (start > 0 && isPart(text[start - 1]))
        --start;
    size_t end = start;
    while (end < text.size() && isPart(text[end]))
        ++end;
    return {start, end - start};
}

/// Attributes whose names hold one of these count or index something.
constexpr std::array<const char*, 10> INDEX_WORDS{"count", "index", "id",   "joint",  "class",
                                                  "bone",  "head",  "tail", "parent", "size"};

/// The numbers of `text` that count or index something: the values of such attributes, and the
/// first number of the text, which is where a plain text format keeps its count.
std::vector<std::pair<size_t, size_t>> countsAndIndices(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> places;
    if (const auto first = numberAt(text, 0); first.second > 0)
        places.push_back(first);
    for (size_t equals = text.find('='); equals != std::string::npos;
         equals = text.find('=', equals + 1)) {
        size_t nameStart = equals;
        while (nameStart > 0 && std::isalpha(static_cast<unsigned char>(text[nameStart - 1])))
            --nameStart;
        std::string name = text.substr(nameStart, equals - nameStart);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto isIn = [&name](const char* word) {
            return name.find(word) != std::string::npos;
        };
        if (equals + 2 < text.size() && (text[equals + 1] == '"' || text[equals + 1] == '\'') &&
            std::any_of(INDEX_WORDS.begin(), INDEX_WORDS.end(), isIn)) {
            const auto value = numberAt(text, equals + 2);
            if (value.second > 0 && value.first == equals + 2)
                places.push_back(value);
        }
    }
    return places;
}

void replaceNumbers(cv::RNG& rng, std::string& text, const char* const* choices, int choiceCount,
                    bool countsFirst, std::string& description)
{
    for (int n = rng.uniform(1, 4); n > 0; --n) {
        // Half of the changes go to a count or an index, where a reader is most easily misled.
        std::pair<size_t, size_t> place{0, 0};
        if (countsFirst && rng.uniform(0, 2) == 0) {
            const auto counts = countsAndIndices(text);
            if (!counts.empty())
                place = counts[rng.uniform(0, static_cast<int>(counts.size()))];
        }
        if (place.second == 0)
            place = numberAt(text, static_cast<size_t>(rng.uniform(0.0, 1.0) * text.size()));
        const auto [start, length] = place;
        if (length == 0)
            return;
        const std::string by = choices[rng.uniform(0, choiceCount)];
        description += " '" + text.substr(start, length) + "'@" + std::to_string(start) + "->" + by;
        text.replace(start, length, by);
    }
}

template <typename Word, size_t N>
void replaceWords(cv::RNG& rng, std::string& bytes, const std::array<Word, N>& choices,
                  const std::vector<size_t>& counts, std::string& description)
{
    for (int n = rng.uniform(1, 4); n > 0 && bytes.size() >= sizeof(Word); --n) {
        const bool atCount = !counts.empty() && rng.uniform(0, 2) == 0;
        const size_t offset = atCount ? counts[rng.uniform(0, static_cast<int>(counts.size()))]
                                      : wordOffset(rng, bytes.size());
        const Word word = choices[rng.uniform(0, static_cast<int>(N))];
        std::memcpy(&bytes[offset], &word, sizeof(Word));
        description += " @" + std::to_string(offset) + "=" + std::to_string(word);
    }
}

/// `original` damaged in the way that `seed` chooses.
Damaged damage(const std::string& original, bool isText, Layout layout, uint64_t seed)
{
    cv::RNG rng = scene::seededRng(seed);
    Damaged result{original, ""};
    std::string& content = result.content;
    switch (static_cast<Damage>(seed % DAMAGE_COUNT)) {
    case Damage::CUT: {
        const size_t size = original.size();
        const std::array<size_t, 5> lengths{size - 1, size / 2, 0, 1, 7};
        const size_t round = seed / DAMAGE_COUNT;
        const size_t length = round < lengths.size()
                                  ? lengths[round]
                                  : static_cast<size_t>(rng.uniform(0.0, 1.0) * size);
        content.resize(std::min(length, size));
        result.description = "cut at " + std::to_string(content.size());
        break;
    }
    case Damage::CHANGED_BYTES:
        result.description = "bytes changed:";
        for (int n = rng.uniform(1, 9); n > 0 && !content.empty(); --n) {
            const size_t at = static_cast<size_t>(rng.uniform(0.0, 1.0) * content.size());
            content[at] = static_cast<char>(rng.uniform(0, 256));
            result.description += " @" + std::to_string(at);
        }
        break;
    case Damage::EXTREME_NUMBERS:
        result.description = "extreme numbers:";
        if (isText)
            replaceNumbers(rng, content, EXTREME_TEXTS.data(), EXTREME_TEXTS.size(), true,
                           result.description);
        else
            replaceWords(rng, content, EXTREME_WORDS, countOffsets(layout, original),
                         result.description);
        break;
    case Damage::NON_FINITE_NUMBERS:
        result.description = "non-finite numbers:";
        if (isText)
            replaceNumbers(rng, content, NON_FINITE_TEXTS.data(), NON_FINITE_TEXTS.size(), false,
                           result.description);
        else
            replaceWords(rng, content, NON_FINITE_WORDS, {}, result.description);
        break;
    }
    return result;
}

/// One kind of file that the module reads, and the skeletonizer that reads it.
struct FileKind {
    std::string name;         ///< In the sample directory, or one that the test makes.
    std::string skeletonizer; ///< Empty for the segmentation's background picture.
    bool isText;
    bool withModelFilters = false; ///< The skeletonizer's filter reads the kinematic models.
    Layout layout = Layout::OTHER;

    friend void PrintTo(const FileKind& kind, std::ostream* out) { *out << kind.name; }
};

constexpr auto PIPELINE_XML = "halvane.xml";
constexpr auto BACKGROUND_PICTURE = "background.png";

const std::vector<std::string> SKELETONIZERS{"RegressionSkeletonization", "AngleSkeletonizer",
                                             "PoseOptimizationSkeletonization", "Classification",
                                             "Vitruvian"};

/// The classification skeletonizer as an XML configuration describes it, with the model filters.
const std::string SAMPLE_XML = R"(<config>
    <sensor_parameters fx="575.7" fy="575.7"/>
    <skeletonizer type="classification" basicSkelScaleFactor="0.5">
        <configuration treesConfigFile="forest.bin" classesConfigFile="colors.xml"
                       cfgFile="classes.xml" treeNormCoef="4000" normCoef="4000" useGPU="0"/>
        <postProcessing><filter type="combinationFilter">
            <filter type="kinematicFilter" loader="XMLSkeletonLoader"
                    skeletonFile="kinematic_model.xml" limitsBoneFile="kinematic_limits.xml"
                    cfgFile="kinematic_binds.xml"/>
            <filter type="FABRIKFilter" skeletonFile="fabrik.xml"/>
        </filter></postProcessing>
    </skeletonizer>
</config>)";

const std::string MODEL_FILTERS = R"("Filter": { "CombinationFilter": [
    { "Kinematic": { "Loader": "PtreeSkeletonLoader", "SkeletonFile": "kinematic_model.xml",
                     "LimitsBone": "kinematic_limits.xml", "CfgFile": "kinematic_binds.xml" } },
    { "FABRIK": { "SkeletonFile": "fabrik.xml" } } ] })";

std::string sampleConfiguration(const std::string& skeletonizer, bool withModelFilters)
{
    std::string text = utils::io::readFile(testing::sampleDirectory() + "halvane.config").value();
    text = testing::replaced(text, R"("Type": "RegressionSkeletonization")",
                             R"("Type": ")" + skeletonizer + '"');
    if (withModelFilters) {
        const size_t section = text.find('"' + skeletonizer + "\": {");
        text = text.substr(0, section) + testing::replaced(text.substr(section),
                                                           R"("Filter": { "DummyFilter": "" })",
                                                           MODEL_FILTERS);
    }
    return text;
}

/// The scene and its truth that every accepted file is tried on.
const scene::Frame& standingPerson()
{
    static const scene::Frame frame = scene::Scene().render(scene::Person{});
    return frame;
}

/// What is wrong with the outcome of a load: empty if it was refused properly or its result holds.
class Trial {
public:
    Trial(const FileKind& kind, const Damaged& damaged, uint64_t seed)
        : _kind(kind), _damaged(damaged), _seed(seed)
    {}

    std::string fault()
    {
        _ran = false;
        const size_t hugeBefore = hugeAllocations();
        const ExitGuard guard(_kind.name + " " + _damaged.description);
        // Some loaders throw with the configuration's name, and log the damaged file's.
        const testing::CapturedStream errors(std::cerr);
        const testing::CapturedStream log(std::clog);
        std::string fault;
        try {
            fault = _kind.skeletonizer.empty() ? runSegmentation() : runPipeline();
        } catch (const std::exception& error) {
            if (!namesTheFile(error.what() + errors.text() + log.text()))
                fault = std::string("an error that does not name the file: ") + error.what();
        } catch (const char* text) {
            // What some constructors throw, and the nodes catch, as a fixed text.
            if (!namesTheFile(text + errors.text() + log.text()))
                fault = std::string("a text that does not name the file: ") + text;
        } catch (...) {
            fault = "an exception that is neither a std::exception nor a text";
        }
        if (hugeAllocations() > hugeBefore)
            fault = "asked for " + std::to_string(largestHugeAllocation()) + " bytes";
        return fault;
    }

    /// Whether the last `fault` ran a frame through what was loaded.
    bool ran() const { return _ran; }

private:
    /// A damaged configuration may name another file or an unknown type instead, and a data file
    /// that disagrees with the configuration may be refused in the configuration's name.
    bool namesTheFile(const std::string& text) const
    {
        const bool isConfiguration = _kind.name == "halvane.config" || _kind.name == PIPELINE_XML;
        return isConfiguration || text.find(_kind.name) != std::string::npos ||
               text.find("halvane.config") != std::string::npos;
    }

    std::string runPipeline()
    {
        const testing::TemporaryDirectory directory;
        directory.linkFilesOf(testing::sampleDirectory());
        std::string configName = "halvane.config";
        if (_kind.name == PIPELINE_XML)
            configName = PIPELINE_XML;
        else
            directory.write(configName,
                            sampleConfiguration(skeletonizer(), _kind.withModelFilters));
        directory.write(_kind.name, _damaged.content);

        config::Config config;
        if (!config.load(directory.path() + configName, directory.path()))
            return {};
        _ran = true;
        return runFrame(config.getPipeline());
    }

    /// The configuration file is tried with each skeletonizer in turn.
    std::string skeletonizer() const
    {
        return _kind.skeletonizer == "*" ? SKELETONIZERS[_seed % SKELETONIZERS.size()]
                                         : _kind.skeletonizer;
    }

    static std::string runFrame(config::SkeletonPipeline& pipeline)
    {
        const scene::Frame& frame = standingPerson();
        const scene::PersonView& person = frame.people.front();
        const auto user = std::make_shared<halvane::User>();
        user->id = 1;
        user->Z = person.centreOfMass.z;
        Skeleton record;
        record.userId = 1;
        record.reset();
        pipeline.skeletonizer->setSkeleton(&record);
        pipeline.skeletonizer->process(frame.depth, person.mask, user);
        const std::string bad = nonFiniteOutput(record);
        return bad.empty() ? "" : "a frame gave " + bad + " that is not finite";
    }

    std::string runSegmentation()
    {
        const testing::TemporaryDirectory directory;
        const std::string picture = directory.write(_kind.name, _damaged.content);
        const utils::io::JsonNode configuration =
            utils::io::JsonNode::load(testing::sampleDirectory() + "halvane.config")
                .with("Segmentation.Type", "experimental")
                .with("Segmentation.Background.BackgroundMode", "static_memory")
                .with("Segmentation.Background.PicturePath", picture);
        const scene::Scene scene;
        const scene::Camera& camera = scene.camera();
        segmentation::PeopleTracker tracker(configuration, static_cast<float>(camera.focalLength()),
                                            static_cast<float>(camera.horizontalFov),
                                            static_cast<float>(camera.verticalFov()));
        cv::Mat labels;
        _ran = true;
        tracker.process(standingPerson().depth, labels);
        std::vector<halvane::User> users;
        tracker.getUsers(users);
        for (const halvane::User& user : users)
            if (!std::isfinite(user.X) || !std::isfinite(user.Y) || !std::isfinite(user.Z))
                return "a user's centre that is not finite";
        return {};
    }

    const FileKind& _kind;
    const Damaged& _damaged;
    uint64_t _seed;
    bool _ran = false;
};

std::string contentOf(const FileKind& kind)
{
    if (kind.name == PIPELINE_XML)
        return SAMPLE_XML;
    if (kind.name == BACKGROUND_PICTURE) {
        std::vector<uchar> png;
        cv::imencode(".png", scene::Scene().render().depth, png);
        return {png.begin(), png.end()};
    }
    return utils::io::readFile(testing::sampleDirectory() + kind.name).value();
}

class DamagedFiles : public ::testing::TestWithParam<FileKind> {};

TEST_P(DamagedFiles, AreRefusedByNameOrGiveFiniteResults)
{
    const FileKind& kind = GetParam();
    const std::string original = contentOf(kind);
    const Damaged undamaged{original, "as it is"};
    Trial sample(kind, undamaged, 0);
    ASSERT_EQ(sample.fault(), "");
    ASSERT_TRUE(sample.ran()) << "the sample " << kind.name << " is not accepted";
    for (uint64_t seed = 0; seed < seedCount(USUAL_SEEDS); ++seed) {
        const Damaged damaged = damage(original, kind.isText, kind.layout, seed);
        const std::string fault = Trial(kind, damaged, seed).fault();
        EXPECT_EQ(fault, "") << kind.name << ", seed " << seed << ", " << damaged.description;
    }
}

std::string nameOf(const ::testing::TestParamInfo<FileKind>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DamagedFiles,
    ::testing::Values(
        FileKind{"halvane.config", "*", true}, FileKind{PIPELINE_XML, "classification", true},
        FileKind{"forest.bin", "Classification", false, false, Layout::FOREST},
        FileKind{"votes#1.bin", "RegressionSkeletonization", false, false, Layout::SPARSE_VOTES},
        FileKind{"angle_forest.bin", "AngleSkeletonizer", false, false, Layout::FOREST},
        FileKind{"angle_votes#2.bin", "AngleSkeletonizer", false, false, Layout::SPARSE_VOTES},
        FileKind{"colors.xml", "Classification", true},
        FileKind{"classes.xml", "Classification", true},
        FileKind{"vitruvian_tree.bin", "Vitruvian", false},
        FileKind{"vitruvian_mesh.xml", "Vitruvian", true},
        FileKind{"vitruvian_skeleton.xml", "Vitruvian", true},
        FileKind{"vitruvian_prior.txt", "Vitruvian", true},
        FileKind{"vitruvian_codes.bin", "Vitruvian", false},
        FileKind{"vitruvian_matches.bin", "Vitruvian", false},
        FileKind{"kinematic_model.xml", "Classification", true, true},
        FileKind{"kinematic_limits.xml", "Classification", true, true},
        FileKind{"kinematic_binds.xml", "Classification", true, true},
        FileKind{"fabrik.xml", "Classification", true, true},
        FileKind{"pose_model.xml", "PoseOptimizationSkeletonization", true},
        FileKind{BACKGROUND_PICTURE, "", false}),
    nameOf);

} // namespace
} // namespace qel::robustness
