#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel::utils::io {

/// One node of a JSON document that may hold `//` and `/* */` comments. A cheap value that keeps
/// its document alive and knows where it stands, so that every error names the file and the key.
///
/// Keys are dotted paths. Values are read as bool, int, unsigned, float, double or std::string,
/// whatever the host's locale; "5.0" is no int, and reals are always finite.
class JsonNode {
public:
    /// Throws `json_parser_error`, with file and line, if the file is unreadable or malformed.
    static JsonNode load(const std::string& path);
    /// As `load`, from memory; `file` is the name that errors give.
    static JsonNode parse(const std::string& text, const std::string& file = "<text>");

    /// Throws `ptree_bad_path` for a missing key and `ptree_bad_data` for a malformed value.
    template <typename T>
    T get(const std::string& key) const;
    /// `fallback` if the key is missing or its value malformed.
    template <typename T>
    T get(const std::string& key, const T& fallback) const;

    /// Throws `ptree_bad_path` for a missing key.
    JsonNode child(const std::string& key) const;
    std::optional<JsonNode> findChild(const std::string& key) const;
    /// The members of an object or the elements of an array, in document order.
    std::vector<JsonNode> children() const;
    /// This node's own key; empty for the root and for the element of an array.
    const std::string& name() const { return _name; }

    /// A copy of this node in which `key` holds `value`.
    JsonNode with(const std::string& key, const std::string& value) const;

    /// Throws `std::runtime_error` with `file: "full.key" problem`, for a value that is unusable.
    [[noreturn]] void reject(const std::string& key, const std::string& problem) const;

private:
    using Tree = boost::property_tree::ptree;

    JsonNode(std::shared_ptr<const Tree> tree, std::string file, std::string path,
             std::string name);
    JsonNode descend(const Tree& tree, const std::string& key, std::string name) const;
    std::string fullKey(const std::string& key) const;

    std::shared_ptr<const Tree> _tree; ///< Points at this node and owns the whole document.
    std::string _file;
    std::string _path;
    std::string _name;
};

} // namespace qel::utils::io
