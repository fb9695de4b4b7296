#pragma once

#include <XnOpenNI.h>

namespace qel::module {

// How every node describes itself.
constexpr char VENDOR[] = "Kelvra";
constexpr char NAME[] = "Halvane";
constexpr XnVersion VERSION = {0, 23, 1, 0};

} // namespace qel::module
