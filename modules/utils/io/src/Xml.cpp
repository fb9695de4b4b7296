/*
 * Wraps a TinyXML document in nodes that share its ownership. `parse` bounds the nesting before
 * TinyXML sees the text and turns its errors into exceptions. `findChild` and `children` walk the
 * elements from there, while attributes are fetched as plain text by `findAttribute` and turned
 * into values by `convert`. Errors about a node go through `reject`, which takes the place from
 * the node itself.
 */
#include "io/Xml.h"

#include "Nesting.h"
#include "io/Text.h"

#include <tinyxml.h>

#include <algorithm>

namespace qel::utils::io {
namespace {

/// Whether more elements are open at once than the parser's recursion can be trusted with.
bool isNestedTooDeeply(const std::string& text)
{
    // A scan of character pairs, not a parse: `<a><x/></a>` counts 1, 2, 1, 0.
    int depth = 0;
    for (size_t i = 0; i + 1 < text.size() && depth <= MAX_NESTING; ++i) {
        const std::string_view pair = std::string_view(text).substr(i, 2);
        // Tags inside a comment open nothing. An unclosed comment moves `i` to the end and so
        // stops the loop.
        if (text.compare(i, 4, "<!--") == 0)
            i = std::min(text.find("-->", i), text.size());
        else if (pair == "</" || pair == "/>")
            depth = std::max(depth - 1, 0);
        else if (pair[0] == '<' && pair[1] != '?' && pair[1] != '!')
            ++depth;
    }
    return depth > MAX_NESTING;
}

/// TinyXML's own typed queries follow the host's locale, and abort on an empty boolean.
template <typename T>
std::optional<T> convert(std::string value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        // Folds ASCII letters by hand, because `std::tolower` follows the locale.
        for (char& letter : value)
            letter = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter;
        if (value == "true" || value == "yes" || value == "1")
            return true;
        if (value == "false" || value == "no" || value == "0")
            return false;
        return std::nullopt;
    } else {
        // What follows the number is ignored, unlike in the JSON reader.
        std::string_view rest = value;
        return takeNumber<T>(rest);
    }
}

const char* findAttribute(const TiXmlNode& node, const std::string& attribute)
{
    // The document node is no element, so it gives null here and counts as having no attributes.
    const TiXmlElement* element = node.ToElement();
    return element ? element->Attribute(attribute.c_str()) : nullptr;
}

} // namespace

XmlNode XmlNode::load(const std::string& path)
{
    const std::optional<std::string> text = readFile(path);
    if (!text)
        throw std::runtime_error(path + ": cannot open file");
    return parse(*text, path);
}

std::optional<XmlNode> XmlNode::tryLoad(const std::string& path)
{
    // Other exceptions, such as `std::bad_alloc`, still pass through.
    try {
        return load(path);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

XmlNode XmlNode::parse(const std::string& text, const std::string& file)
{
    if (isNestedTooDeeply(text))
        throw std::runtime_error(file + ": nested too deeply");

    // The parser skips a multi-byte character whole, even if the text ends inside it.
    const std::string padded = text + std::string(4, '\0');
    // The file name becomes the document's value, where `reject` finds it again.
    auto document = std::make_shared<TiXmlDocument>(file.c_str());
    document->Parse(padded.c_str());
    if (document->Error()) {
        throw std::runtime_error(file + ':' + std::to_string(document->ErrorRow()) + ": " +
                                 document->ErrorDesc());
    }
    return XmlNode(std::move(document));
}

bool XmlNode::has(const std::string& attribute) const
{
    return findAttribute(*_node, attribute) != nullptr;
}

template <typename T>
T XmlNode::get(const std::string& attribute) const
{
    const char* text = findAttribute(*_node, attribute);
    if (!text)
        reject(attribute, "is missing");
    if (const std::optional<T> value = convert<T>(text))
        return *value;
    // Needs no return after it, since `reject` always throws.
    reject(attribute, "has the unusable value \"" + std::string(text) + '"');
}

template <typename T>
std::optional<T> XmlNode::find(const std::string& attribute) const
{
    const char* text = findAttribute(*_node, attribute);
    return text ? convert<T>(text) : std::nullopt;
}

XmlNode XmlNode::child(const std::string& name) const
{
    if (std::optional<XmlNode> node = findChild(name))
        return std::move(*node);
    reject({}, name.empty() ? "has no element" : "has no element <" + name + '>');
}

std::optional<XmlNode> XmlNode::findChild(const std::string& name) const
{
    const TiXmlNode* element =
        name.empty() ? _node->FirstChildElement() : _node->FirstChildElement(name.c_str());
    if (!element)
        return std::nullopt;
    // Points at the element but shares ownership of the document, which TinyXML frees as a whole.
    return XmlNode({_node, element});
}

std::vector<XmlNode> XmlNode::children(const std::string& name) const
{
    std::vector<XmlNode> nodes;
    if (const std::optional<XmlNode> first = findChild(name)) {
        // `name` only picks the start. `NextSiblingElement` passes over comments and text between
        // the elements.
        for (const TiXmlNode* node = first->_node.get(); node; node = node->NextSiblingElement())
            nodes.push_back(XmlNode({_node, node}));
    }
    return nodes;
}

std::string XmlNode::name() const
{
    return _node->Value();
}

void XmlNode::reject(const std::string& attribute, const std::string& problem) const
{
    // The document itself has no tag to name, so its errors give just the file. For an element the
    // result reads like `f:2: <r> has no element <c>`.
    std::string message = _node->GetDocument()->Value();
    if (_node->ToElement())
        message += ':' + std::to_string(_node->Row()) + ": <" + name() + '>';
    if (!attribute.empty())
        message += " \"" + attribute + '"';
    throw std::runtime_error(message + ' ' + problem);
}

// The `get` with a fallback is defined in the header and calls the `get` instantiated here, so it
// needs no line.
#define HALVANE_XML_VALUE(T)                                                                       \
    template T XmlNode::get(const std::string&) const;                                             \
    template std::optional<T> XmlNode::find(const std::string&) const;
HALVANE_XML_VALUE(bool)
HALVANE_XML_VALUE(int)
HALVANE_XML_VALUE(unsigned)
HALVANE_XML_VALUE(float)
HALVANE_XML_VALUE(double)
HALVANE_XML_VALUE(std::string)

} // namespace qel::utils::io
