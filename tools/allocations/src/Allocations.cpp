/*
 * Replaces the global operators new and delete of the program, so that a watcher can inspect each
 * request before memory is taken. The operators new pass their size, alignment and caller to one
 * shared function, which asks the watcher and then malloc or aligned_alloc; the no-throw forms
 * turn its exception into null. Memory from either source may go to free, which is why the
 * operators delete are all alike.
 */
#include "allocations/Allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace qel::testing {
namespace {

// Initialised at compile time, so requests made by other static initialisers already find a valid
// null here.
std::atomic<AllocationWatcher> g_watcher{nullptr};

void* allocate(size_t size, size_t alignment, const void* caller)
{
    // Read once, so that another thread which takes the watcher away cannot make it null between
    // the test and the call.
    const AllocationWatcher watcher = g_watcher;
    if (watcher && !watcher(size, caller))
        throw std::bad_alloc();
    // operator new must return a non-null pointer even for 0 bytes, whereas malloc(0) may return
    // null, which would pass for an exhausted heap below.
    const size_t bytes = size == 0 ? 1 : size;
    // Plain forms pass alignment 0 and so use malloc. For aligned_alloc the size is rounded up to
    // a multiple of the alignment: 100 bytes at 64 become 128.
    void* memory =
        alignment <= alignof(std::max_align_t)
            ? std::malloc(bytes)
            : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void* allocateOrNull(size_t size, size_t alignment, const void* caller) noexcept
{
    // A refusal by the watcher and a failed malloc both arrive as `std::bad_alloc`, so the caller
    // sees null for either.
    try {
        return allocate(size, alignment, caller);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void watchAllocations(AllocationWatcher watcher)
{
    g_watcher = watcher;
}

} // namespace qel::testing

// Out of line, so that the caller is the code that asked, and so that the compiler cannot mistake
// a pair for a mismatch of new and free.
using qel::testing::allocate;
using qel::testing::allocateOrNull;

[[gnu::noinline]] void* operator new(size_t size)
{
    // The address must be taken in the operator itself; inside `allocate` it would point back into
    // this file.
    return allocate(size, 0, __builtin_return_address(0));
}
[[gnu::noinline]] void* operator new[](size_t size)
{
    return allocate(size, 0, __builtin_return_address(0));
}
// Chosen by the compiler for types aligned more strictly than plain new guarantees.
[[gnu::noinline]] void* operator new(size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<size_t>(alignment), __builtin_return_address(0));
}
[[gnu::noinline]] void* operator new[](size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<size_t>(alignment), __builtin_return_address(0));
}
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Goes straight to the helper and not through the throwing operator, which would report this
    // function as the caller.
    return allocateOrNull(size, 0, __builtin_return_address(0));
}
[[gnu::noinline]] void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull(size, 0, __builtin_return_address(0));
}
[[gnu::noinline]] void* operator new(size_t size, std::align_val_t alignment,
                                     const std::nothrow_t&) noexcept
{
    return allocateOrNull(size, static_cast<size_t>(alignment), __builtin_return_address(0));
}
[[gnu::noinline]] void* operator new[](size_t size, std::align_val_t alignment,
                                       const std::nothrow_t&) noexcept
{
    return allocateOrNull(size, static_cast<size_t>(alignment), __builtin_return_address(0));
}

// Deleting a null pointer is allowed, and free ignores null.
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
// The size is not needed, as free finds the extent of the block itself.
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
// The no-throw forms of delete are called by the language when a constructor throws after a
// no-throw new.
[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::align_val_t,
                                       const std::nothrow_t&) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::align_val_t,
                                         const std::nothrow_t&) noexcept
{
    std::free(memory);
}
