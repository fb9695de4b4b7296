/*
 * Trains small forests on rendered people and checks the result from outside: that votes land near
 * the true joints of other people, that the files are the same for different thread counts, and
 * that a failed write names its file.
 */
#include "bodyclassifier/ForestStatistics.h"
#include "sample/Votes.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qel::sample {
namespace {

using classification::bodyclassifier::TableForest;
using namespace skeletonization::skeletonizer;

/// Trains one small tree into `prefix` + "forest.bin" and "votes#0.bin".
void makeSmallForest(const std::string& prefix, int imageCount)
{
    // Holds back the progress output until the function returns.
    const testing::CapturedStream progress(std::cout);
    const Settings settings;
    makeForest(settings, {7, imageCount, 12, {scene::randomSimplePerson}}, prefix + "forest.bin",
               votesWriter(settings, prefix + "votes"));
}

std::string contentOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Training, GivesVotesThatLandOnTheJointsOfUnseenPeople)
{
    const testing::TemporaryDirectory directory;
    makeSmallForest(directory.path(), 100);
    TableForest forest(CLASS_COUNT);
    forest.loadFromFile(directory.path() + "forest.bin");
    const ForestStatistics statistics = loadForestStatistics(directory.path() + "votes", 1);
    checkStatistics(forest, statistics);

    const TrainingSet unseen = renderTrainingSet({}, scene::randomSimplePerson, 20, 1);
    std::array<double, TARGETS.size()> near{}, all{};
    for (const Sample& sample : unseen.samples) {
        const TrainingImage& image = unseen.images[sample.image];
        const int leaf = forest.tree(0).getLeafIndex(image.depth, sample.x, sample.y);
        for (const auto& vote : statistics[0]->leafVotes(leaf)) {
            // Undoes the subtraction in training: a vote stores sample minus joint, so sample
            // minus vote should give the joint.
            const cv::Point3f landing = sample.point - cv::Point3f(vote.dx, vote.dy, vote.dz);
            all[vote.joint] += vote.weight;
            if (cv::norm(landing - image.truth.joints[TARGETS[vote.joint].joint]) < 100)
                near[vote.joint] += vote.weight;
        }
    }
    // More than 60% of a joint's vote weight must land within 100 mm of it. A joint without any
    // votes gives 0 / 0, and NaN fails the comparison too.
    for (size_t u = 0; u < TARGETS.size(); ++u)
        EXPECT_GT(near[u] / all[u], 0.6) << "joint " << TARGETS[u].joint;
}

TEST(Training, DoesNotDependOnTheNumberOfThreads)
{
    const testing::TemporaryDirectory directory;
    for (const int threads : {1, 3}) {
        cv::setNumThreads(threads);
        makeSmallForest(directory.path() + std::to_string(threads), 10);
    }
    // Comparing inside `EXPECT_TRUE` keeps the binary contents out of a failure message; the name
    // is printed instead.
    for (const std::string name : {"forest.bin", "votes#0.bin"})
        EXPECT_TRUE(contentOf(directory.path() + "1" + name) ==
                    contentOf(directory.path() + "3" + name))
            << name;
}

TEST(Training, NamesAFileThatItCannotWrite)
{
    const testing::TemporaryDirectory directory;
    // Nothing creates this directory, so opening a file in it fails. The forest's file must be the
    // one reported, not the votes'.
    const std::string prefix = directory.path() + "missing/";
    EXPECT_EQ(testing::errorOf([&] { makeSmallForest(prefix, 1); }),
              "Cannot write " + prefix + "forest.bin");
}

} // namespace
} // namespace qel::sample
