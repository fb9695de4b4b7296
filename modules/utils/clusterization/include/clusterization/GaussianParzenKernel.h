#pragma once

#include <cstdint>
#include <cstring>

namespace qel::utils::clusterization {

/// k(t) = exp(-t) for t >= 0, within 4 %; k(0) is 0.971.
struct GaussianParzenKernel {
    /// exp(-t) = 2^x, and a float's bit pattern grows almost linearly with its binary logarithm:
    /// x plus the bias, written across exponent and mantissa, interpolates between powers of two.
    float operator()(float t) const
    {
        constexpr float LOG2_E = 1.442695f;
        constexpr float LOWEST_EXPONENT = -126;
        constexpr float BIAS = 126.942696f; // A little below 127, which centres the error.
        constexpr float MANTISSA_STEPS = 1 << 23;

        const float x = -LOG2_E * t;
        const float exponent = x > LOWEST_EXPONENT ? x : LOWEST_EXPONENT;
        const auto bits = static_cast<int32_t>((exponent + BIAS) * MANTISSA_STEPS);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

} // namespace qel::utils::clusterization
