#pragma once

#include <string>

namespace qel::utils::io {

/// `value`, which was read from `key` of a `JsonNode` or `XmlNode` and is going to be divided by.
template <typename Number, typename Node>
Number checkPositive(const Node& node, const std::string& key, Number value)
{
    if (!(value > 0))
        node.reject(key, "must be above 0");
    return value;
}

/// Reads a required value that must be above 0.
template <typename Number, typename Node>
Number getPositive(const Node& node, const std::string& key)
{
    return checkPositive(node, key, node.template get<Number>(key));
}

/// Reads a required index into something of `count` entries.
template <typename Node>
int getIndex(const Node& node, const std::string& key, size_t count)
{
    const int index = node.template get<int>(key);
    if (index < 0 || static_cast<size_t>(index) >= count)
        node.reject(key, "must be at least 0 and below " + std::to_string(count));
    return index;
}

} // namespace qel::utils::io
