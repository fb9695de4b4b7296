#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel::utils::colorclasses {

/// Red, green and blue, 0 to 255 each.
using ClassColor = std::array<uint16_t, 3>;

/// A file that is missing, or is not well-formed XML.
class FileNotFoundException : public std::runtime_error {
public:
    explicit FileNotFoundException(const std::string& path)
        : std::runtime_error("File \"" + path + "\" not found")
    {}
};

/// Well-formed XML that is no table of colours.
class ParseXmlException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// From six hex digits, RRGGBB. Throws `std::runtime_error` for any other text.
ClassColor parseColor(const std::string& text);

/// The body-part classes of a forest, with one colour each.
struct ColorClasses {
    /// Returns 1, or throws an error that names the file.
    int loadFromFile(const std::string& path);

    int size() const { return static_cast<int>(classColors.size()); }

    std::map<ClassColor, int> colorToClass; ///< Of classes with one colour, the first one read.
    std::vector<ClassColor> classColors;    ///< By class; black for a class without an entry.
};

} // namespace qel::utils::colorclasses
