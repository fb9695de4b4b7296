#pragma once

#include "skeletonizer/Skeleton.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel::robustness {

/// A request for more than this from operator new is refused with `std::bad_alloc` and counted: no
/// data file or frame of ours needs so much, so only a count or size that was believed can ask it.
constexpr size_t HUGE_ALLOCATION = size_t{1} << 30;

/// Requests refused so far for being huge, and the largest of them in bytes.
size_t hugeAllocations();
size_t largestHugeAllocation();

/// While one exists, a call of `exit` from anywhere ends the program with a failure and a message,
/// so that a module that quits cannot pass for a test that succeeded.
class ExitGuard {
public:
    explicit ExitGuard(std::string what);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
};

/// How many seeds a test tries: `usual`, or the value of HALVANE_ROBUSTNESS_SEEDS if it is set.
uint64_t seedCount(uint64_t usual);

/// Names the first output of `skeleton` that is not finite; empty if there is none.
std::string nonFiniteOutput(const skeletonization::skeletonizer::Skeleton& skeleton);

} // namespace qel::robustness
