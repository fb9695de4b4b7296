#pragma once

#include "vitruvian/BasicMesh.h"

#include <string>

namespace qel::skeletonization::skeletonizer {

/// Pairs observed points with the model vertices that their colour codes name.
struct VitruvianMatchTable {
    static constexpr size_t CODE_COUNT = 1 << 24;
    static constexpr uint16_t NO_VERTEX = 0xFFFF;

    /// The file is nothing but `table`. Throws `std::runtime_error` if it is missing or short.
    void loadFromFile(const std::string& path);
    /// Rebuilds the two index lists.
    void match(const BasicMesh& observed);

    // Entry k of each list belongs to pair k.
    std::vector<size_t> modelIndices;
    std::vector<size_t> observedIndices;

    std::vector<uint16_t> table; ///< The model vertex for each code 0xRRGGBB.
};

} // namespace qel::skeletonization::skeletonizer
