#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace qel::testing {

/// The values one after the other, as a binary file holds them.
template <typename... Values>
std::string bytesOf(const Values&... values)
{
    static_assert((std::is_trivially_copyable_v<Values> && ...));
    return (std::string(reinterpret_cast<const char*>(&values), sizeof values) + ...);
}

template <typename Value>
std::string bytesOf(const std::vector<Value>& values)
{
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(Value)};
}

} // namespace qel::testing
