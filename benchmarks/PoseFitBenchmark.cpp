// The cost of fitting one user's model to one frame of votes, with the terms of the sample
// configuration's pose-optimisation section.

#include "io/Json.h"
#include "poseoptimization/PoseOptimizationSkeletonizer.h"
#include "testing/Files.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qel::skeletonization::skeletonizer::poseoptimization;
using qel::skeletonization::skeletonizer::VoteClouds;
using qel::skeletonization::skeletonizer::VOTED_JOINT_COUNT;

/// `count` votes with 20 mm of noise around every joint of `model`, which stands at `place`.
VoteClouds votesAround(Skeleton& model, const Eigen::Vector3d& place, int count,
                       std::mt19937& random)
{
    std::normal_distribution<float> noise(0, 20);
    model.getBone(ROOT)->setOffset(place);
    model.updateTransforms();
    VoteClouds clouds(VOTED_JOINT_COUNT);
    for (size_t id = 0; id < model.getBoneCount(); ++id) {
        const Eigen::Vector3d joint = model.getBone(id)->getPosition();
        for (int vote = 0; vote < count; ++vote) {
            const cv::Point3f offset(noise(random), noise(random), noise(random));
            clouds[JOINT_OF_BONE[id]].push_back(
                {cv::Point3f(joint.x(), joint.y(), joint.z()) + offset, 1});
        }
    }
    return clouds;
}

/// A user who sways by 30 mm from frame to frame, voted for by 100 pixels per joint.
void fitWithTheSampleTerms(benchmark::State& state, const char* section)
{
    const auto settings = FrameworkSettings::read(
        qel::testing::dataDirectory(),
        qel::utils::io::JsonNode::load(qel::testing::dataDirectory() + "halvane.config")
            .child(section));
    // The second slot's model only shows where the votes go.
    PoseFrameworkMaps user(settings, 2);
    Skeleton& truth = *user.skeletons.at(1);

    std::mt19937 random(1);
    const VoteClouds frames[] = {votesAround(truth, {100, 50, 2500}, 100, random),
                                 votesAround(truth, {130, 50, 2520}, 100, random)};

    int frame = 0;
    for (auto _ : state) {
        user.frameData.at(0)->jointClouds = std::make_shared<JointClouds>(&frames[frame ^= 1]);
        user.frameworks.at(0)->run(user.frameData.at(0));
    }
}

BENCHMARK_CAPTURE(fitWithTheSampleTerms, jointCloudsAlone, "PoseOptimizationSkeletonization")
    ->Name("pose/joint_clouds_alone")
    ->Unit(benchmark::kMillisecond);

} // namespace
