#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class TiXmlNode;

namespace qel::utils::io {

/// An XML document, or one of its elements. A cheap value that keeps its document alive, and whose
/// errors (`std::runtime_error`) name the file, the line, the element and the attribute.
///
/// Attributes are read as bool (true, yes, 1, false, no, 0, in any case), int, unsigned, float,
/// double or std::string, whatever the host's locale. A number ends at the first character that
/// cannot belong to it, so "1750.9" is the int 1750. Reals are always finite.
class XmlNode {
public:
    /// The document, whose only child is the root element. Throws if it is unreadable or malformed.
    static XmlNode load(const std::string& path);
    /// As `load`, but gives nothing instead of throwing.
    static std::optional<XmlNode> tryLoad(const std::string& path);
    /// As `load`, from memory; `file` is the name that errors give.
    static XmlNode parse(const std::string& text, const std::string& file = "<text>");

    bool has(const std::string& attribute) const;
    /// Throws if the attribute is missing or malformed.
    template <typename T>
    T get(const std::string& attribute) const;
    /// `fallback` if the attribute is missing; throws if it is malformed.
    template <typename T>
    T get(const std::string& attribute, const T& fallback) const
    {
        return has(attribute) ? get<T>(attribute) : fallback;
    }
    /// Nothing if the attribute is missing or malformed.
    template <typename T>
    std::optional<T> find(const std::string& attribute) const;

    /// The first child element called `name`, or of any name if that is empty. Throws if none is.
    XmlNode child(const std::string& name = {}) const;
    std::optional<XmlNode> findChild(const std::string& name = {}) const;
    /// A list: the child that `findChild(name)` gives and every later sibling, whatever its name.
    std::vector<XmlNode> children(const std::string& name = {}) const;
    std::string name() const;

    /// Throws with `file:line: <element> "attribute" problem`; `attribute` may be empty.
    [[noreturn]] void reject(const std::string& attribute, const std::string& problem) const;

private:
    explicit XmlNode(std::shared_ptr<const TiXmlNode> node) : _node(std::move(node)) {}

    std::shared_ptr<const TiXmlNode> _node; ///< Points at this node and owns the whole document.
};

} // namespace qel::utils::io
