#pragma once

#include <cstddef>

namespace qel::testing {

/// Looks at one request of the global operator new, in any of its forms, before it is served:
/// `bytes` is its size and `caller` the return address of the code that asked. Returning false
/// refuses the request as an exhausted heap would: `std::bad_alloc`, or a null pointer from the
/// no-throw forms. It runs on the requesting thread and must not allocate through operator new.
using AllocationWatcher = bool (*)(size_t bytes, const void* caller);

/// Puts `watcher` before every later request of the program; nullptr takes it away. Safe from
/// several threads.
///
/// A program that links this target serves every form of operator new from malloc, and every
/// form of operator delete with free, so that the watcher sees the requests of the whole program,
/// its libraries' included, and the address sanitizer sees matching pairs.
void watchAllocations(AllocationWatcher watcher);

} // namespace qel::testing
