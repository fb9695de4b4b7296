/*
 * Turns JSON text into a Boost property tree and hands out nodes that share it. Text passes
 * through `withoutComments`, which also bounds the nesting, before Boost parses it. Lookups then
 * go through `findChild` and `descend`, and `convert` makes a typed value of the string that the
 * tree holds. Each node carries its file and its dotted path from the root, from which errors are
 * built.
 */
#include "io/Json.h"

#include "Nesting.h"
#include "io/Text.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <sstream>

namespace qel::utils::io {
namespace {

namespace pt = boost::property_tree;

[[noreturn]] void failAt(const std::string& text, size_t position, const std::string& file,
                         const char* problem)
{
    // Lines count from 1: a position behind one line end gives 1 + 1 = 2.
    const auto line = std::count(text.begin(), text.begin() + position, '\n') + 1;
    throw pt::json_parser_error(problem, file, line);
}

/// The position just past the string literal that opens at `start`.
size_t endOfString(const std::string& text, size_t start)
{
    size_t i = start + 1;
    // A backslash takes the next character with it, so `\"` does not end the string. For an
    // unclosed string the result lies beyond the end of `text`, which ends the caller's loop and
    // leaves the error to Boost.
    while (i < text.size() && text[i] != '"')
        i += text[i] == '\\' ? 2 : 1;
    return i + 1;
}

/// The position just past the comment that opens at `start`, or `start` if none does.
size_t endOfComment(const std::string& text, size_t start, const std::string& file)
{
    // The line end is not part of the comment. On a last line without one, `find` gives `npos` and
    // the minimum is the end of the text.
    if (text.compare(start, 2, "//") == 0)
        return std::min(text.find('\n', start), text.size());
    if (text.compare(start, 2, "/*") != 0)
        return start;
    const size_t close = text.find("*/", start + 2);
    if (close == std::string::npos)
        failAt(text, start, file, "unclosed comment");
    return close + 2;
}

/// Makes `text` fit for Boost's parser, which knows no comments and recurses without a limit.
/// Line ends stay, so that its errors give the right line.
std::string withoutComments(std::string text, const std::string& file)
{
    int depth = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '"') {
            i = endOfString(text, i);
        } else if (const size_t end = endOfComment(text, i, file); end != i) {
            for (; i < end; ++i)
                text[i] = text[i] == '\n' ? '\n' : ' ';
        } else {
            // Adds 1 for an opening bracket, takes 1 off for a closing one and leaves other
            // characters at 0. Brackets in strings and comments never get here.
            depth += (text[i] == '{' || text[i] == '[') - (text[i] == '}' || text[i] == ']');
            if (depth > MAX_NESTING)
                failAt(text, i, file, "nested too deeply");
            ++i;
        }
    }
    return text;
}

template <typename T>
std::optional<T> convert(const std::string& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value == "true" || value == "1")
            return true;
        if (value == "false" || value == "0")
            return false;
        return std::nullopt;
    } else {
        // The whole value must be a number, save for spaces at its end: "5.0" read as int leaves
        // ".0" and so gives nothing.
        std::string_view rest = value;
        const std::optional<T> number = takeNumber<T>(rest);
        return rest.find_first_not_of(' ') == std::string_view::npos ? number : std::nullopt;
    }
}

} // namespace

JsonNode::JsonNode(std::shared_ptr<const Tree> tree, std::string file, std::string path,
                   std::string name)
    : _tree(std::move(tree)), _file(std::move(file)), _path(std::move(path)), _name(std::move(name))
{}

JsonNode JsonNode::load(const std::string& path)
{
    const std::optional<std::string> text = readFile(path);
    if (!text)
        throw pt::json_parser_error("cannot open file", path, 0);
    return parse(*text, path);
}

JsonNode JsonNode::parse(const std::string& text, const std::string& file)
{
    std::istringstream stream(withoutComments(text, file));
    auto tree = std::make_shared<Tree>();
    try {
        pt::read_json(stream, *tree);
    } catch (const pt::json_parser_error& error) {
        // Boost reads from a stream and knows no file name, so the error is thrown again with
        // `file`.
        throw pt::json_parser_error(error.message(), file, error.line());
    }
    return {std::move(tree), file, "", ""};
}

template <typename T>
T JsonNode::get(const std::string& key) const
{
    const std::string text = child(key)._tree->data();
    if (const std::optional<T> value = convert<T>(text))
        return *value;
    throw pt::ptree_bad_data(
        _file + ": \"" + fullKey(key) + "\" has the unusable value \"" + text + '"', text);
}

// The fallback also stands in for a value that is present but unusable: 5.0 read as int with a
// fallback of 7 gives 7.
template <typename T>
T JsonNode::get(const std::string& key, const T& fallback) const
{
    const std::optional<JsonNode> node = findChild(key);
    return node ? convert<T>(node->_tree->data()).value_or(fallback) : fallback;
}

JsonNode JsonNode::child(const std::string& key) const
{
    if (std::optional<JsonNode> node = findChild(key))
        return std::move(*node);
    throw pt::ptree_bad_path(_file + ": No such node", Tree::path_type(fullKey(key)));
}

std::optional<JsonNode> JsonNode::findChild(const std::string& key) const
{
    const auto tree = _tree->get_child_optional(key);
    if (!tree)
        return std::nullopt;
    // The name is the last part of a dotted key, "url" for "a.url". Without a dot, `rfind` gives
    // `npos`, which plus 1 is 0, so the whole key is taken.
    return descend(*tree, key, key.substr(key.rfind('.') + 1));
}

std::vector<JsonNode> JsonNode::children() const
{
    std::vector<JsonNode> nodes;
    // Boost stores array elements under empty keys. Their path takes the index instead, so the
    // second element of "list" appears in errors as "list.1", while its name stays empty.
    for (const auto& [key, tree] : *_tree)
        nodes.push_back(descend(tree, key.empty() ? std::to_string(nodes.size()) : key, key));
    return nodes;
}

JsonNode JsonNode::with(const std::string& key, const std::string& value) const
{
    // Trees are shared between nodes and must not change, so the value goes into a copy of this
    // subtree.
    auto copy = std::make_shared<Tree>(*_tree);
    copy->put(key, value);
    return {std::move(copy), _file, _path, _name};
}

void JsonNode::reject(const std::string& key, const std::string& problem) const
{
    throw std::runtime_error(_file + ": \"" + fullKey(key) + "\" " + problem);
}

JsonNode JsonNode::descend(const Tree& tree, const std::string& key, std::string name) const
{
    // Points at the subtree but shares ownership of the whole tree, so a child may outlive the
    // node it came from.
    return {std::shared_ptr<const Tree>(_tree, &tree), _file, fullKey(key), std::move(name)};
}

std::string JsonNode::fullKey(const std::string& key) const
{
    return _path.empty() || key.empty() ? _path + key : _path + '.' + key;
}

// The templates are defined in this source file, so other sources can link only against the types
// listed here. A new type needs a line of its own.
#define HALVANE_JSON_VALUE(T)                                                                      \
    template T JsonNode::get(const std::string&) const;                                            \
    template T JsonNode::get(const std::string&, const T&) const;
HALVANE_JSON_VALUE(bool)
HALVANE_JSON_VALUE(int)
HALVANE_JSON_VALUE(unsigned)
HALVANE_JSON_VALUE(float)
HALVANE_JSON_VALUE(double)
HALVANE_JSON_VALUE(std::string)

} // namespace qel::utils::io
