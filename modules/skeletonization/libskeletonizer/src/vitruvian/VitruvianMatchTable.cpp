/*
 * Maps every 24-bit colour code to a model vertex or to NO_VERTEX. match fills two parallel lists,
 * in which entry k pairs a model vertex with an observed one.
 */
#include "vitruvian/VitruvianMatchTable.h"

#include "io/BinaryReader.h"

namespace qel::skeletonization::skeletonizer {

void VitruvianMatchTable::loadFromFile(const std::string& path)
{
    auto file = utils::io::BinaryReader::open(path, "Cannot open input file");
    if (file.remaining() < CODE_COUNT * sizeof(uint16_t))
        throw std::runtime_error("Input file corrupted: " + path);
    table = file.readArray<uint16_t>(CODE_COUNT);
}

void VitruvianMatchTable::match(const BasicMesh& observed)
{
    modelIndices.clear();
    observedIndices.clear();
    for (size_t i = 0; i < observed.vertices.size(); ++i) {
        const auto [red, green, blue] = observed.vertices[i].colour;
        // Red is the highest byte: the colour (1, 2, 3) reads entry 65536 + 512 + 3 = 66051.
        const uint16_t vertex = table[red << 16 | green << 8 | blue];
        if (vertex != NO_VERTEX) {
            modelIndices.push_back(vertex);
            observedIndices.push_back(i);
        }
    }
}

} // namespace qel::skeletonization::skeletonizer
