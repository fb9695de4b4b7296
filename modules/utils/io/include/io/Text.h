#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qel::utils::io {

/// The content of a regular file; nothing for a missing or unreadable one, a directory or a pipe.
std::optional<std::string> readFile(const std::string& path);

/// Reads one number from the front of `text`, after any white space, and advances `text` past it.
/// Gives nothing for a value that is not finite or does not fit `Number` (int, unsigned, float or
/// double). Unlike the C library and the streams, it ignores the host application's locale.
template <typename Number>
std::optional<Number> takeNumber(std::string_view& text);

} // namespace qel::utils::io
