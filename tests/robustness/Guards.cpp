#include "Guards.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace qel::robustness {
namespace {

std::atomic<size_t> g_hugeCount{0};
std::atomic<size_t> g_largest{0};

void* allocate(size_t size, size_t alignment)
{
    if (size > HUGE_ALLOCATION) {
        ++g_hugeCount;
        size_t largest = g_largest.load();
        while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
        }
        throw std::bad_alloc();
    }
    const size_t bytes = size == 0 ? 1 : size;
    void* memory =
        alignment <= alignof(std::max_align_t)
            ? std::malloc(bytes)
            : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

std::mutex g_exitMutex;
std::string g_exitContext; ///< Empty while no guard exists.

extern "C" void failOnExit()
{
    if (g_exitContext.empty())
        return;
    std::fprintf(stderr, "exit() was called while running: %s\n", g_exitContext.c_str());
    std::fflush(stderr);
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
    static const bool registered = std::atexit(failOnExit) == 0;
    (void)registered;
    const std::lock_guard lock(g_exitMutex);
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
    return value && *value ? std::strtoull(value, nullptr, 10) : usual;
}

std::string nonFiniteOutput(const skeletonization::skeletonizer::Skeleton& skeleton)
{
    if (!allFinite(skeleton.positions))
        return "a position";
    if (!allFinite(skeleton.projectivePositions))
        return "a projective position";
    for (const float confidence : skeleton.confidences)
        if (!std::isfinite(confidence) || confidence < 0 || confidence > 1)
            return "a confidence";
    return {};
}

} // namespace qel::robustness

// Every allocation of the program passes here, the module's included.
void* operator new(size_t size)
{
    return qel::robustness::allocate(size, 0);
}
void* operator new[](size_t size)
{
    return qel::robustness::allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return qel::robustness::allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return qel::robustness::allocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return qel::robustness::allocate(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return qel::robustness::allocate(size, static_cast<size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, std::align_val_t alignment,
                     const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, alignment, nothrow);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
