/*
 * Reads and writes the pose prior as text: the size n, then n numbers of the mean, then the n by n
 * matrix row by row. Failures are thrown, so a returned value is always true.
 */
#include "vitruvian/PriorData.h"

#include "io/Text.h"

#include <fstream>

namespace qel::skeletonization::skeletonizer {

bool PriorData::loadFromFile(const std::string& path)
{
    using utils::io::takeNumber;

    const std::optional<std::string> text = utils::io::readFile(path);
    if (!text)
        throw std::runtime_error("PriorData.loadFromFile, cannot open input file: " + path);
    const std::runtime_error incomplete("PriorData.loadFromFile, missing numbers: " + path);

    // Every number takes a character at least, which bounds n before anything is allocated.
    std::string_view rest = *text;
    const std::optional<int> n = takeNumber<int>(rest);
    // The product is formed in 64 bits, as n = 50,000 already gives 2,500,000,000, too much for an
    // int. A size of 100 needs at least 10,000 characters after it.
    if (!n || *n < 0 || static_cast<uint64_t>(*n) * *n > rest.size())
        throw incomplete;

    mean.resize(*n);
    matrix.resize(*n, *n);
    const auto fill = [&](auto&& values) {
        for (double& value : values) {
            const std::optional<double> number = takeNumber<double>(rest);
            if (!number)
                throw incomplete;
            value = *number;
        }
    };
    fill(mean);
    // Going by rows fixes the order in the file, whatever order Eigen stores the matrix in.
    for (int row = 0; row < *n; ++row)
        fill(matrix.row(row));
    return true;
}

bool PriorData::saveToFile(const std::string& path) const
{
    if (matrix.rows() != mean.size() || matrix.cols() != mean.size())
        throw std::runtime_error("PriorData.saveToFile, invalid data");
    std::ofstream file(path);
    if (!file)
        throw std::runtime_error("PriorData.saveToFile, cannot open output file: " + path);
    // A global locale could otherwise write decimal commas or group digits, which would break up
    // the numbers.
    file.imbue(std::locale::classic());

    const auto writeLine = [&](const auto& values) {
        for (const double value : values)
            file << value << ' ';
        file << '\n';
    };
    file << mean.size() << ' ';
    writeLine(mean);
    for (Eigen::Index row = 0; row < matrix.rows(); ++row)
        writeLine(matrix.row(row));
    // Output is buffered, so a full disk may show only once it is flushed.
    if (!file.flush())
        throw std::runtime_error("PriorData.saveToFile, cannot write output file: " + path);
    return true;
}

} // namespace qel::skeletonization::skeletonizer
