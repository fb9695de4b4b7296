/*
 * Estimates a person's height across frames and fits the model's bone lengths to it. Each bone's
 * length is turned into a height, the mode of these heights goes into a history with its support,
 * and the mode of the history is smoothed into the current height. An implausible result,
 * including the 0 of a failed search, leaves the model untouched. The history and the last two
 * heights persist between calls, so `reset` is needed before a different person is measured.
 */
#include "poseoptimization/processing/PostProcessor.h"

#include "poseoptimization/FastMath.h"

#include <algorithm>
#include <cmath>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using HeightSamples = std::vector<PostProcessor::HeightSample>;

struct Proportion {
    BoneId bone;
    // Dividing a bone's length by this gives a height: a thigh of 430 mm speaks for about 1799 mm.
    float lengthPerHeight;
};

constexpr Proportion PROPORTIONS[] = {
    {CLAVICLE_A, 0.092403f}, {UPPER_ARM_A, 0.14648f}, {FOREARM_A, 0.14125f},
    {CLAVICLE_B, 0.092403f}, {UPPER_ARM_B, 0.14648f}, {FOREARM_B, 0.14125f},
    {UPPER_SPINE, 0.15399f}, {NECK_BASE, 0.060124f},  {LOWER_SPINE, 0.11062f},
    {THIGH_A, 0.23907f},     {THIGH_B, 0.23907f},
};

bool isPlausible(float height)
{
    constexpr float SHORTEST_MM = 1000;
    constexpr float TALLEST_MM = 2200;
    // NaN fails both comparisons and counts as implausible.
    return height >= SHORTEST_MM && height <= TALLEST_MM;
}

/// Near 1 for heights that agree, and 1 / e for those 50 mm apart.
float agreement(float a, float b)
{
    constexpr float PER_SQUARED_MM = 0.0004f;
    return fastExp(-PER_SQUARED_MM * (a - b) * (a - b));
}

/// The height that each bone's length speaks for.
HeightSamples measureBones(const Skeleton& skeleton)
{
    HeightSamples samples;
    for (const auto& [id, lengthPerHeight] : PROPORTIONS) {
        // A bone that is absent or has no child gives no sample.
        if (static_cast<size_t>(id) >= skeleton.getBoneCount() ||
            skeleton.getBone(id)->getChildCount() == 0)
            continue;
        // The root's scale counts towards the height here, and `scaleToHeight` divides it out of
        // the growth again.
        const double length =
            skeleton.getBone(id)->getLength() * skeleton.getBone(ROOT)->getScale();
        if (const auto height = static_cast<float>(length / lengthPerHeight); isPlausible(height))
            samples.push_back({height, 1});
    }
    return samples;
}

/// The mode that mean shift reaches from the samples' mean; 0 if it finds no more than `minWeight`.
float findMode(const HeightSamples& samples, float minWeight)
{
    constexpr int MAX_PASSES = 10;
    constexpr float WINDOW_MM = 500;
    constexpr float SETTLED_MM = 10;

    float mode = 0;
    // Without samples the loop does not run, so nothing is divided by zero; the weight test below
    // then returns 0.
    for (const auto& sample : samples)
        mode += sample.height / samples.size();

    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        float sum = 0;
        float weightSum = 0;
        for (const auto& [height, support] : samples) {
            // At the window's edge the agreement is already down to about exp(-100).
            const float weight =
                std::abs(mode - height) <= WINDOW_MM ? support * agreement(mode, height) : 0;
            sum += weight * height;
            weightSum += weight;
        }
        // Also guards the division below. Samples of 1000 and 2200 start at 1600, both lie outside
        // the window, and the result is 0.
        if (weightSum <= minWeight)
            return 0;
        // Heights of 1700, 1700 and 1800 start at 1733, move to about 1712 and settle near 1702,
        // so the odd one hardly counts.
        const float shift = sum / weightSum - mode;
        mode += shift;
        if (std::abs(shift) <= SETTLED_MM)
            break;
    }
    return mode;
}

} // namespace

void PostProcessor::process(Skeleton& skeleton)
{
    if (const float height = estimateHeight(skeleton); isPlausible(height))
        scaleToHeight(skeleton, height);
}

void PostProcessor::reset(Skeleton& skeleton)
{
    _history.clear();
    _height = _previousHeight = 0;
    for (size_t id = 1; id < skeleton.getBoneCount(); ++id) {
        Bone& bone = *skeleton.getBone(id);
        // Undoes the offsets that `scaleToHeight` wrote.
        bone.setReferenceOffset(bone.getRestOffset());
        bone.resetScale();
    }
    skeleton.setLengthsChanged();
}

float PostProcessor::estimateHeight(const Skeleton& skeleton)
{
    constexpr float MIN_BONE_WEIGHT = 1e-6f;
    constexpr float MIN_HISTORY_WEIGHT = 0.001f;
    // People seem shorter than they are whenever they stoop, but never taller.
    constexpr float LARGEST_DROP = 0.1f;

    const HeightSamples bones = measureBones(skeleton);
    const auto measured =
        bones.empty()
            ? static_cast<float>(skeleton.getHeight() * skeleton.getBone(ROOT)->getScale())
            : findMode(bones, MIN_BONE_WEIGHT);
    // The rejected height does not enter the history either. From 1800, a measured 1600 is ignored
    // and 1650 is accepted. A failed search, which gives 0, is ignored here too once there is a
    // height.
    if (!_history.empty() && _height - measured > LARGEST_DROP * _height)
        return _height;

    // Grows with the number of bones that agree, and weighs this frame in the history. Without
    // bone samples it stays 0, so the fallback height adds no weight.
    float support = 0;
    for (const HeightSample& bone : bones)
        support += agreement(measured, bone.height);
    remember({measured, support});

    const float mode = findMode(_history, MIN_HISTORY_WEIGHT);
    // A first height has no earlier step to continue, so both heights start equal.
    if (_history.size() < 2)
        _height = _previousHeight = mode;
    else
        smoothTowards(mode);
    return _height;
}

/// Once the history is full, only a run of tall estimates gets in, each in place of the shortest.
void PostProcessor::remember(const HeightSample& sample)
{
    constexpr size_t CAPACITY = 50;
    constexpr float TALL_SHARE = 0.92f;
    constexpr int SHORTEST_RUN = 6;

    if (_history.size() < CAPACITY) {
        _history.push_back(sample);
        return;
    }
    const auto [shortest, tallest] = std::minmax_element(
        _history.begin(), _history.end(),
        [](const HeightSample& a, const HeightSample& b) { return a.height < b.height; });
    // With a tallest of 1800, heights above 1656 extend the run, and any other ends it.
    _aboveCount = sample.height > TALL_SHARE * tallest->height ? _aboveCount + 1 : 0;
    // The first five of a run are dropped; the sixth and those after it are taken until the run
    // breaks. Order in the history does not matter to `findMode`, so overwriting in place is
    // enough.
    if (_aboveCount >= SHORTEST_RUN)
        *shortest = sample;
}

/// Blends `height` with the continuation of the last step, which is trusted the more, the smaller
/// both steps are. The result stays between the current height and the new one.
void PostProcessor::smoothTowards(float height)
{
    constexpr float STEP_VARIANCE = 10000;
    constexpr float LAST_STEP_VARIANCE = 2500;
    constexpr float TRUST_EXPONENT = 0.01f;

    const float step = height - _height;
    const float lastStep = _height - _previousHeight;
    const float calm = std::exp(-step * step / (2 * STEP_VARIANCE) -
                                lastStep * lastStep / (2 * LAST_STEP_VARIANCE));
    // The small exponent keeps trust high: a step of 100 mm after none still gives about 0.995, so
    // the height moves by just 0.5 mm.
    const double trust = std::pow<double>(calm, TRUST_EXPONENT);
    // Times `step`, this is (1 - trust) * step + trust * lastStep. A step of 10 after one of 4
    // moves the height by about 4; after one of -5 the share is negative and is clamped to 0. The
    // test on `step` avoids a division by zero.
    const double share = trust < 1 && step != 0 ? 1 - trust * (step - lastStep) / step : 1;

    // Must come before `_height` changes, or the next call would see no last step.
    _previousHeight = _height;
    _height += static_cast<float>(std::clamp(share, 0.0, 1.0)) * step;
}

void PostProcessor::scaleToHeight(Skeleton& skeleton, double height)
{
    constexpr double LARGEST_GROWTH = 1.1;

    const auto ratio = static_cast<float>(height / skeleton.getHeight());
    // A model of 1500 taken to 1800 has a ratio of 1.2, so with a root scale of 1 the growth is
    // capped at 1.1. The lengths below use the uncapped ratio.
    const double growth = std::min(ratio / skeleton.getBone(ROOT)->getScale(), LARGEST_GROWTH);

    for (Bone* bone : skeleton.getInnerBones()) {
        // The root and both halves of the spine keep their scale, and their children keep their
        // reference offsets.
        if (bone->getId() == ROOT || bone->getId() == UPPER_SPINE || bone->getId() == LOWER_SPINE)
            continue;
        bone->setScale(growth);
        bone->resetScale();
        // Taken once, before the loop rewrites the children's offsets, so that the ratio is not
        // applied twice.
        const double length = ratio * bone->getTip().getReferenceOffset().norm();
        for (Bone* child : bone->getChildren())
            child->setReferenceOffset(bone->getDirection() * length);
    }
    skeleton.updateTransforms();
    skeleton.setLengthsChanged();
    // The next ratio is measured against this height. Without it, an unchanged estimate would
    // stretch the reference offsets again every frame.
    skeleton.setHeight(static_cast<float>(height));
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
