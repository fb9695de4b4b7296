/*
 * Refuses and counts oversized requests of operator new, turns an exit under a guard into a
 * failure, and looks for bad numbers in a skeleton. The allocation watch starts during static
 * initialisation, whereas the exit handler is registered by the first ExitGuard and acts only
 * while the context string is set.
 */
#include "Guards.h"

#include "allocations/Allocations.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qel::robustness {
namespace {

std::atomic<size_t> g_hugeCount{0};
std::atomic<size_t> g_largest{0};

/// Refuses and counts what no data file or frame of ours needs.
bool refuseHuge(size_t size, const void*)
{
    if (size <= HUGE_ALLOCATION)
        return true;
    ++g_hugeCount;
    size_t largest = g_largest.load();
    // A failed exchange reloads `largest`, so the loop ends once this size is stored or another
    // thread has stored one at least as large.
    while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
    }
    return false;
}
[[maybe_unused]] const bool g_refusingHuge = (testing::watchAllocations(refuseHuge), true);

std::mutex g_exitMutex;
std::string g_exitContext; ///< Empty while no guard exists.

extern "C" void failOnExit()
{
    if (g_exitContext.empty())
        return;
    std::fprintf(stderr, "exit() was called while running: %s\n", g_exitContext.c_str());
    std::fflush(stderr);
    // `exit` is already running here, so only `_Exit` can still replace its status, and it skips
    // the remaining handlers.
    std::_Exit(EXIT_FAILURE);
}

bool allFinite(const std::vector<cv::Point3f>& points)
{
    for (const cv::Point3f& point : points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            return false;
    return true;
}

} // namespace

size_t hugeAllocations()
{
    return g_hugeCount;
}
size_t largestHugeAllocation()
{
    return g_largest;
}

ExitGuard::ExitGuard(std::string what)
{
    // Registered once, after `g_exitContext` was constructed, so the handler runs before that
    // string is destroyed.
    static const bool registered = std::atexit(failOnExit) == 0;
    (void)registered;
    const std::lock_guard lock(g_exitMutex);
    // An empty string would mean that no guard exists, hence the "?".
    g_exitContext = what.empty() ? "?" : std::move(what);
}

ExitGuard::~ExitGuard()
{
    const std::lock_guard lock(g_exitMutex);
    g_exitContext.clear();
}

uint64_t seedCount(uint64_t usual)
{
    const char* value = std::getenv("HALVANE_ROBUSTNESS_SEEDS");
    // Text without leading digits gives 0, not `usual`.
    return value && *value ? std::strtoull(value, nullptr, 10) : usual;
}

std::string nonFiniteOutput(const skeletonization::skeletonizer::Skeleton& skeleton)
{
    if (!allFinite(skeleton.positions))
        return "a position";
    if (!allFinite(skeleton.projectivePositions))
        return "a projective position";
    // A finite confidence such as 1.2 is reported too.
    for (const float confidence : skeleton.confidences)
        if (!std::isfinite(confidence) || confidence < 0 || confidence > 1)
            return "a confidence";
    return {};
}

} // namespace qel::robustness
