#pragma once

#include <cstdlib>
#include <iostream>

namespace qel::segmentation_experimental {

/// Ends the process on a programming error. No frame and no configuration may lead here.
[[noreturn]] inline void exitWithError(const char* message)
{
    std::cerr << message;
    std::exit(1);
}

} // namespace qel::segmentation_experimental
