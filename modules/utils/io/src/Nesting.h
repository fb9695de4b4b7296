#pragma once

namespace qel::utils::io {

/// The JSON and the XML parser both recurse once per level, so a deeper file could exhaust the
/// host's stack. Real files stay below ten levels.
constexpr int MAX_NESTING = 200;

} // namespace qel::utils::io
