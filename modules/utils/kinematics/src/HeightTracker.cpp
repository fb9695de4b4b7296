#include "kinematics/HeightTracker.h"

#include "clusterization/GaussianParzenKernel.h"

#include <algorithm>
#include <cmath>

namespace qel::utils::kinematics {
namespace {

using Samples = std::vector<HeightSample>;

/// How much a sample counts that lies `offset` millimetres away.
float closeness(float offset)
{
    constexpr float BANDWIDTH_MM = 500;
    return clusterization::GaussianParzenKernel()(offset * offset / (BANDWIDTH_MM * BANDWIDTH_MM));
}

float meanOf(const Samples& samples)
{
    float sum = 0;
    for (const HeightSample& sample : samples)
        sum += sample.value;
    return samples.empty() ? 0 : sum / samples.size();
}

/// Mean shift from the plain mean; 0 if no more than `leastDensity` is found around it.
float modeOf(const Samples& samples, float leastDensity)
{
    constexpr int MAX_STEPS = 10;
    constexpr float CUTOFF_MM = 2000;
    constexpr float SETTLED_MM = 10;

    float mode = meanOf(samples);
    for (int step = 0; step < MAX_STEPS; ++step) {
        float density = 0, pull = 0;
        for (const auto& [value, weight] : samples) {
            if (std::abs(value - mode) > CUTOFF_MM)
                continue;
            const float share = weight * closeness(value - mode);
            density += share;
            pull += share * (value - mode);
        }
        if (density <= leastDensity)
            return 0;
        mode += pull / density;
        if (std::abs(pull / density) <= SETTLED_MM)
            break;
    }
    return mode;
}

} // namespace

void HeightTracker::update(const std::vector<float>& estimates)
{
    constexpr float LEAST_FRAME_DENSITY = 1e-6f;
    constexpr float LEAST_HISTORY_DENSITY = 1e-3f;

    Samples samples;
    for (const float estimate : estimates)
        samples.push_back({estimate, 1});
    HeightSample frame{samples.empty() ? _height : modeOf(samples, LEAST_FRAME_DENSITY), 0};
    for (const float estimate : estimates)
        frame.weight += closeness(estimate - frame.value);
    remember(frame);

    const float mode = modeOf(_history, LEAST_HISTORY_DENSITY);
    if (!isPlausible(mode))
        _height = clamped(meanOf(samples));
    else if (hasPast())
        approach(mode);
    else
        _height = _previousHeight = mode;
}

void HeightTracker::remember(const HeightSample& frame)
{
    constexpr size_t CAPACITY = 50;
    constexpr double SURPRISING_GROWTH = 0.1;
    constexpr float DISCREDITED = 0.1f;

    // Bent and hidden limbs make a user look short, so a much taller view outranks the past.
    if ((frame.value - _height) / _height > SURPRISING_GROWTH) {
        for (HeightSample& entry : _history)
            entry.weight *= DISCREDITED;
    }

    if (_history.size() < CAPACITY) {
        _history.push_back(frame);
        return;
    }
    HeightSample& lightest = *std::min_element(
        _history.begin(), _history.end(), [](auto& a, auto& b) { return a.weight < b.weight; });
    if (frame.weight > lightest.weight)
        lightest = frame;
}

/// Moves towards a blend of `target` and the constant-velocity prediction, in which the prediction
/// counts for more the smaller the difference and the last step are.
void HeightTracker::approach(float target)
{
    constexpr double FLATTENING = 0.01f;

    const double difference = target - _height;
    const double lastStep = _height - _previousHeight;
    const double trust = std::pow(
        std::exp(-difference * difference / 20000 - lastStep * lastStep / 5000), FLATTENING);
    const double gain = 1 - trust * (difference - lastStep) / difference;

    _previousHeight = _height;
    if (!std::isnan(gain))
        _height = clamped(static_cast<float>(_height + std::clamp(gain, 0.0, 1.0) * difference));
}

float HeightTracker::clamped(float height) const
{
    return std::min(std::max(height, _minHeight), _maxHeight);
}

} // namespace qel::utils::kinematics
