// What the variant of the module for tests adds: a way to move the users' clock, so that a test
// sees a user lost without waiting for the timeout.

#include "UserGenerator/UserRepository.h"

/// `clock` returns milliseconds; null brings back the tick counter.
extern "C" __attribute__((visibility("default"))) void
halvaneSetUserClock(qel::module::ClockFunction clock)
{
    qel::module::setDefaultClock(clock);
}
