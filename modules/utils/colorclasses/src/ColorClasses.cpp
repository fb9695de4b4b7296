/*
 * Reads an XML table that gives classes their colours, and keeps it in both directions. The first
 * child of the root holds the class count, which sizes the table; the entries in the later
 * children fill it. `loadFromFile` sorts failures into exception types: a missing root and a
 * colour of the wrong length stay plain runtime errors, while other faults in the table become
 * `ParseXmlException`.
 */
#include "colorclasses/ColorClasses.h"

#include "io/Checks.h"
#include "io/Xml.h"

#include <charconv>

namespace qel::utils::colorclasses {
namespace {

/// Far more than a tree's one-byte classes can tell apart; only keeps a false count harmless.
constexpr size_t MAX_CLASSES = 1 << 16;

/// A colour of another length than six digits. A table refuses it with this plain fixed text, not
/// as a malformed table.
class WrongColorLength : public std::runtime_error {
public:
    WrongColorLength() : std::runtime_error("color.size() != 6") {}
};

ClassColor readColor(const io::XmlNode& entry)
{
    try {
        return parseColor(entry.get<std::string>("col"));
    } catch (const WrongColorLength&) {
        // Has to be caught first, as the handler below would match its base class and reword it.
        throw;
    } catch (const std::runtime_error& error) {
        entry.reject("col", error.what());
    }
}

void readTable(const io::XmlNode& root, ColorClasses& table)
{
    table.classColors.resize(io::getIndex(root.child(), "count", MAX_CLASSES + 1));
    const std::vector<io::XmlNode> groups = root.children();
    for (size_t group = 1; group < groups.size(); ++group) {
        for (const io::XmlNode& entry : groups[group].children()) {
            const int cls = io::getIndex(entry, "class", table.classColors.size());
            table.classColors[cls] = readColor(entry);
            // A repeated class replaces its colour above, yet `emplace` leaves existing keys
            // alone. After 000001 and then 0a0b0c for class 2, both colours lead to 2.
            table.colorToClass.emplace(table.classColors[cls], cls);
        }
    }
}

} // namespace

ClassColor parseColor(const std::string& text)
{
    if (text.size() != 6)
        throw WrongColorLength();
    ClassColor color{};
    for (size_t i = 0; i < color.size(); ++i) {
        const char* pair = &text[2 * i];
        // Both characters must be consumed: "80" gives 128, while "8g" stops after one. A sign is
        // refused too, as the target is unsigned.
        if (std::from_chars(pair, pair + 2, color[i], 16).ptr != pair + 2)
            throw std::runtime_error("color is not hexadecimal");
    }
    return color;
}

int ColorClasses::loadFromFile(const std::string& path)
{
    // Cleared before anything can fail, so a failed load leaves no entries of the previous table.
    colorToClass.clear();
    classColors.clear();
    const std::optional<io::XmlNode> document = io::XmlNode::tryLoad(path);
    if (!document)
        throw FileNotFoundException(path);
    const std::optional<io::XmlNode> root = document->findChild();
    if (!root)
        throw std::runtime_error("No root: " + path);
    try {
        readTable(*root, *this);
    } catch (const WrongColorLength& error) {
        throw std::runtime_error(error.what() + (": " + path));
    } catch (const std::runtime_error& error) {
        throw ParseXmlException(error.what());
    }
    return 1;
}

} // namespace qel::utils::colorclasses
