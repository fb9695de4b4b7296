// Wall time of one frame's work for each stage, on rendered 640 x 480 scenes and the sample
// configuration that the build makes. Run build/bin/halvane_bench; the whole run takes seconds.

#include "SamplePipeline.h"
#include "io/Json.h"
#include "scene/Scene.h"
#include "segmentation/PeopleTracker.h"
#include "testing/Files.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel;

constexpr int SEQUENCE_FRAMES = 90;
constexpr float WALKING_SPEED_MM = 32; ///< Per frame.
constexpr int EMPTY_FRAMES = 30;       ///< Before the walker enters, so that the floor is known.

const scene::Scene& room()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const scene::Scene scene(scene::Camera{{640, 480}, 1200, 8});
    return scene;
}

/// `count` people side by side, walking across the room at 2.6 m and beyond.
scene::Frame walkers(int frameNumber, int count)
{
    std::vector<scene::Person> people;
    for (int i = 0; i < count; ++i) {
        // Neighbours start 700 mm apart, and every second one 350 mm further back: (-1500, 2600),
        // (-800, 2950), (-100, 2600).
        const cv::Point2f start(-1500.f + 700.f * i, 2600.f + 350.f * (i % 2));
        people.push_back(scene::walker(start, 90, WALKING_SPEED_MM * frameNumber));
    }
    scene::Frame frame = room().render(people);
    frame.depth = scene::withNoise(frame.depth, frameNumber);
    return frame;
}

const std::vector<scene::Frame>& walkingSequence(int peopleCount)
{
    // Rendered once for each number of people and then shared by the benchmarks, which fetch their
    // frames before the timed loop. A std::map leaves its other entries in place when one is
    // added, so references handed out earlier stay valid.
    static std::map<int, std::vector<scene::Frame>> sequences;
    std::vector<scene::Frame>& frames = sequences[peopleCount];
    // Starts at the present size, so a complete sequence is not rendered again.
    for (int n = static_cast<int>(frames.size()); n < SEQUENCE_FRAMES; ++n)
        frames.push_back(walkers(n, peopleCount));
    return frames;
}

utils::io::JsonNode sampleConfiguration()
{
    return utils::io::JsonNode::load(testing::sampleDirectory() + "halvane.config");
}

void reference(benchmark::State& state)
{
    // With 0, OpenCV runs its parallel loops on the calling thread, so their time does not depend
    // on the number of cores.
    cv::setNumThreads(0);
    const cv::Mat depth = walkingSequence(1).front().depth;
    cv::Mat filtered;
    for (auto _ : state) {
        cv::medianBlur(depth, filtered, 5);
        // Keeps the compiler from treating the filter's result as unused.
        benchmark::DoNotOptimize(filtered.data);
    }
}

void segmentFrames(benchmark::State& state, const std::string& type)
{
    cv::setNumThreads(0);
    const scene::Camera& camera = room().camera();
    // One tracker serves the whole run, so what it has learnt from earlier frames carries over
    // into each timed one.
    segmentation::PeopleTracker tracker(
        sampleConfiguration().with("Segmentation.Type", type).with("Segmentation.ScaleFactor", "1"),
        static_cast<float>(camera.focalLength()), static_cast<float>(camera.horizontalFov),
        static_cast<float>(camera.verticalFov()));

    cv::Mat labels;
    const cv::Mat empty = scene::withNoise(room().render().depth, 0);
    // This warm-up stands before the timed loop and is not measured.
    for (int n = 0; n < EMPTY_FRAMES; ++n)
        tracker.process(empty, labels);
    const std::vector<scene::Frame>& frames = walkingSequence(1);
    size_t next = 0;
    for (auto _ : state) {
        tracker.process(frames[next].depth, labels);
        // After frame 89 comes frame 0 again: the walker jumps back to the start while the tracker
        // keeps its state.
        next = (next + 1) % frames.size();
    }
}

void findSkeletons(benchmark::State& state, const std::string& type)
{
    cv::setNumThreads(0);
    const int peopleCount = static_cast<int>(state.range(0));
    config::SamplePipeline pipeline(type);
    const std::vector<scene::Frame>& frames = walkingSequence(peopleCount);
    size_t next = 0;
    for (auto _ : state) {
        // One iteration covers everybody in the frame, so the time for five people is that of five
        // skeletons, not of one.
        for (int userId = 1; userId <= peopleCount; ++userId)
            pipeline.process(frames[next], userId);
        next = (next + 1) % frames.size();
    }
}

} // namespace

BENCHMARK(reference)->Unit(benchmark::kMillisecond);
// The second argument only labels the capture. The string after it is the `type` handed to the
// function, and Name() sets what the report shows.
BENCHMARK_CAPTURE(segmentFrames, experimental, "experimental")
    ->Name("segmentation/experimental")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(segmentFrames, stereo, "StereoSegmentation")
    ->Name("segmentation/stereo")
    ->Unit(benchmark::kMillisecond);
// Each Arg() is a run of its own, read through state.range(0) as the number of people.
BENCHMARK_CAPTURE(findSkeletons, regression, "RegressionSkeletonization")
    ->Name("skeleton/regression")
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findSkeletons, angle, "AngleSkeletonizer")
    ->Name("skeleton/angle")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findSkeletons, pose_optimization, "PoseOptimizationSkeletonization")
    ->Name("skeleton/pose_optimization")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findSkeletons, classification, "Classification")
    ->Name("skeleton/classification")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findSkeletons, vitruvian, "Vitruvian")
    ->Name("skeleton/vitruvian")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
