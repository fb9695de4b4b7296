/*
 * Loads whole files and parses numbers for the JSON and XML readers, using `std::from_chars`
 * because it heeds no locale.
 */
#include "io/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel::utils::io {

std::optional<std::string> readFile(const std::string& path)
{
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored))
        return std::nullopt;
    const std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

template <typename Number>
std::optional<Number> takeNumber(std::string_view& text)
{
    // If `text` holds only white space, `npos` is cut to its size and the empty rest fails to
    // parse. A plus sign is dropped because `from_chars` does not accept one.
    std::string_view rest = text.substr(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
    if (!rest.empty() && rest.front() == '+')
        rest.remove_prefix(1);

    // Through double, so that a value too small for a float becomes 0 rather than an error.
    std::conditional_t<std::is_floating_point_v<Number>, double, Number> parsed{};
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed);
    const auto value = static_cast<Number>(parsed);
    // `from_chars` accepts "nan" and "inf", hence the second test, which also stops 1e99 as a
    // float. On failure `text` has not moved.
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    text = rest.substr(end - rest.data());
    return value;
}

template std::optional<int> takeNumber(std::string_view&);
template std::optional<unsigned> takeNumber(std::string_view&);
template std::optional<float> takeNumber(std::string_view&);
template std::optional<double> takeNumber(std::string_view&);

} // namespace qel::utils::io
