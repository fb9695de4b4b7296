#pragma once

#include <string>

namespace qel::testing {

/// The hand-written configuration and models in the source tree; ends with a slash.
std::string dataDirectory();
/// The complete sample configuration that the build makes; ends with a slash.
std::string sampleDirectory();

/// An empty directory that is removed, with its content, at the end of the scope.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    /// Ends with a slash.
    const std::string& path() const { return _path; }

    /// Makes the file `name`, in place of any file or link of that name, and returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    /// Links every file of `directory` into this one, so that a test can replace just one of them.
    void linkFilesOf(const std::string& directory) const;

private:
    std::string _path;
};

/// `text` with the first `from` replaced by `to`. Throws if there is none.
std::string replaced(std::string text, const std::string& from, const std::string& to);

} // namespace qel::testing
