#pragma once

#include <map>

namespace qel::skeletonization::skeletonizer {

/// What a filter remembers of each user, by their id.
template <typename State>
using PerUser = std::map<int, State>;

/// Drops one user's state, or everyone's if `userId` is negative.
template <typename State>
void forget(PerUser<State>& states, int userId)
{
    if (userId < 0)
        states.clear();
    else
        states.erase(userId);
}

} // namespace qel::skeletonization::skeletonizer
