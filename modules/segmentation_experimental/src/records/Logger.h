#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace qel::segmentation_experimental {

/// Notes on why the tracker treated a segment or user as it did, to be read in a debugger.
struct Logger {
    /// Moves the text of `buffer` into `lines`.
    void endLine()
    {
        lines.push_back(buffer.str());
        buffer.str({});
    }

    /// Ends the current line with `pieces`.
    template <typename... Pieces>
    void writeLine(const Pieces&... pieces)
    {
        (buffer << ... << pieces);
        endLine();
    }

    std::ostringstream buffer; ///< The line being written.
    std::vector<std::string> lines;
};

} // namespace qel::segmentation_experimental
