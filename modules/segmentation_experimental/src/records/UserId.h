#pragma once

#include <array>

namespace qel::segmentation_experimental {

/// Users have the ids 1 to `MAX_USER_ID`; 0 stands for nobody.
constexpr int MAX_USER_ID = 6;

constexpr bool isUserId(int id)
{
    return id >= 1 && id <= MAX_USER_ID;
}

/// One value for each user id, and one for nobody.
template <typename T>
using PerUser = std::array<T, MAX_USER_ID + 1>;

} // namespace qel::segmentation_experimental
