#pragma once

// Approximations that read a float's bit pattern as its logarithm. The fit's constants are tuned
// to them, errors included.

#include <cstdint>
#include <cstring>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// e^x for x up to 0, within 4 %. It is 0.97 at 0, and stays at 1.1e-38 below -87.
inline float fastExp(float x)
{
    constexpr float LOG2_E = 1.442695f;
    constexpr float LOWEST_POWER = -126;
    constexpr float EXPONENT_BIAS = 126.942696f;
    constexpr float MANTISSA_STEPS = 1 << 23;

    const float power = x * LOG2_E > LOWEST_POWER ? x * LOG2_E : LOWEST_POWER;
    const auto bits = static_cast<uint32_t>((power + EXPONENT_BIAS) * MANTISSA_STEPS);
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

/// base^exponent for a base of at least 0 and an exponent between 0 and 1, within a few per cent.
inline double fastPow(double base, double exponent)
{
    constexpr double HIGH_WORD_OF_ONE = 1072632447;

    uint64_t bits;
    std::memcpy(&bits, &base, sizeof bits);
    const auto highWord = static_cast<int32_t>(bits >> 32);
    const auto scaled =
        static_cast<int32_t>((highWord - HIGH_WORD_OF_ONE) * exponent + HIGH_WORD_OF_ONE);
    bits = uint64_t{static_cast<uint32_t>(scaled)} << 32;
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
