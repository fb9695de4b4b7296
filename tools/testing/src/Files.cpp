/*
 * Gives tests their input directories, a scratch directory that lives as long as its object, and a
 * text replacement that cannot fail unnoticed. A test can link a whole configuration into the
 * scratch directory and then write its own version of one file over the link.
 */
#include "testing/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qel::testing {

namespace fs = std::filesystem;

std::string dataDirectory()
{
    return HALVANE_DATA_DIR;
}

std::string sampleDirectory()
{
    return HALVANE_SAMPLE_DIR;
}

TemporaryDirectory::TemporaryDirectory() : _path(fs::temp_directory_path() / "halvane-XXXXXX")
{
    // mkdtemp() replaces the X's in place and needs them at the end of the path, so the slash has
    // to wait.
    if (!mkdtemp(_path.data()))
        throw std::runtime_error("cannot make the directory " + _path);
    _path += '/';
}

TemporaryDirectory::~TemporaryDirectory()
{
    // With an error code remove_all() reports failure without a filesystem exception, which must
    // not leave a destructor.
    std::error_code ignored;
    fs::remove_all(_path, ignored);
}

std::string TemporaryDirectory::write(const std::string& name, const std::string& content) const
{
    const fs::path file = _path + name;
    fs::create_directories(file.parent_path());
    // Opening a link for writing would overwrite the file it points to, so the link goes first.
    fs::remove(file);
    if (!(std::ofstream(file, std::ios::binary) << content))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

void TemporaryDirectory::linkFilesOf(const std::string& directory) const
{
    // A relative target would be looked up from the link's own directory, hence the absolute path.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        fs::create_symlink(fs::absolute(entry), _path / entry.path().filename());
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t position = text.find(from);
    if (position == std::string::npos)
        throw std::invalid_argument("nothing to replace: " + from);
    return text.replace(position, from.size(), to);
}

} // namespace qel::testing
