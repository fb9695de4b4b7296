#pragma once

#include <algorithm>

namespace qel::segmentation {

/// The smallest positive id for which `holds(element, id)` is false of all `elements`.
template <typename Elements, typename Holds>
int smallestFreeId(const Elements& elements, Holds holds)
{
    int id = 1;
    while (std::any_of(elements.begin(), elements.end(),
                       [&](const auto& element) { return holds(element, id); }))
        ++id;
    return id;
}

/// The smallest positive number that is the `id` of none of `elements`.
template <typename Elements>
int smallestFreeId(const Elements& elements)
{
    return smallestFreeId(elements, [](const auto& element, int id) { return element.id == id; });
}

} // namespace qel::segmentation
