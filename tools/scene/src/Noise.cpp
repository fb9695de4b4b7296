/*
 * Adds repeatable, depth-dependent noise to a copy of a depth image. The seed alone fixes the
 * random sequence, and each pixel that has depth draws one entry from a table of normal deviates
 * built on first use.
 */
#include "scene/Noise.h"

#include <algorithm>
#include <array>

namespace qel::scene {
namespace {

constexpr int TABLE_BITS = 12;

/// Drawing from a table is several times faster than making each normal deviate afresh.
const std::array<float, 1 << TABLE_BITS>& normalDeviates()
{
    static const auto table = [] {
        std::array<float, 1 << TABLE_BITS> deviates;
        cv::RNG rng;
        for (size_t i = 0; i < deviates.size(); i += 2) {
            deviates[i] = static_cast<float>(rng.gaussian(1));
            // Pairs of opposite sign make the table's mean exactly zero, so the noise has no bias.
            deviates[i + 1] = -deviates[i];
        }
        return deviates;
    }();
    return table;
}

} // namespace

cv::Mat withNoise(const cv::Mat& depth, uint64_t seed, const Noise& noise)
{
    const auto& deviates = normalDeviates();
    cv::RNG rng = seededRng(seed);
    cv::Mat_<uint16_t> noisy = depth.clone();
    std::for_each(noisy[0], noisy[0] + noisy.total(), [&](uint16_t& pixel) {
        if (pixel == 0)
            return;
        const float z = pixel;
        const float deviation = noise.constantMm + noise.quadratic * z * z;
        const float error = deviation * deviates[rng.next() >> (32 - TABLE_BITS)];
        // At least 1, because 0 means no depth.
        pixel = static_cast<uint16_t>(std::clamp(cvRound(z + error), 1, 65535));
    });
    return noisy;
}

// Mixing the bits gives neighbouring seeds, such as frame numbers, unrelated sequences.
cv::RNG seededRng(uint64_t seed)
{
    // The SplitMix64 finaliser.
    seed += 0x9E3779B97F4A7C15;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EB;
    return seed ^ (seed >> 31);
}

} // namespace qel::scene
