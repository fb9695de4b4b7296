/*
 * Makes OpenNI use a chosen list of modules for as long as a `Registration` lives. The constructor
 * writes the list below a temporary directory and points the environment variable there; the
 * destructor puts the variable back and deletes the directory. The environment belongs to the
 * whole process, so objects whose lives overlap must end in reverse order, or the variable is left
 * naming a deleted directory.
 */
#include "recording/Registration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qel::recording {
namespace {

constexpr char INSTALL_PATH[] = "OPEN_NI_INSTALL_PATH";
constexpr const char* STOCK_MODULES[] = {
    "/usr/lib/libnimMockNodes.so.0", "/usr/lib/libnimCodecs.so.0", "/usr/lib/libnimRecorder.so.0"};

/// The runtime wants absolute paths without a final slash.
std::string plain(const std::string& directory)
{
    std::string path = std::filesystem::absolute(directory).lexically_normal().string();
    // Normalising keeps a final slash: "/a/b/../c/" is "/a/c/" by now and leaves as "/a/c", while
    // "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

Registration::Registration(const std::vector<std::pair<std::string, std::string>>& modules)
{
    const char* previous = std::getenv(INSTALL_PATH);
    // Kept apart from the text, since a variable that was set but empty must not end up unset.
    _hadPrevious = previous != nullptr;
    _previous = previous ? previous : "";

    char pattern[] = "/tmp/halvane-openni-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("Cannot make a directory for OpenNI's list of modules");
    _root = pattern;
    std::filesystem::create_directories(_root + "/var/lib/ni");

    std::ofstream list(_root + "/var/lib/ni/modules.xml");
    list << "<Modules>\n";
    for (const char* stock : STOCK_MODULES)
        list << "  <Module path=\"" << stock << "\"/>\n";
    for (const auto& [path, configurationDir] : modules) {
        list << "  <Module path=\"" << plain(path) << '"';
        if (!configurationDir.empty())
            list << " configDir=\"" << plain(configurationDir) << '"';
        list << "/>\n";
    }
    list << "</Modules>\n";
    if (!list)
        throw std::runtime_error("Cannot write " + _root + "/var/lib/ni/modules.xml");
    setenv(INSTALL_PATH, _root.c_str(), 1);
}

Registration::~Registration()
{
    if (_hadPrevious)
        setenv(INSTALL_PATH, _previous.c_str(), 1);
    else
        unsetenv(INSTALL_PATH);
    std::error_code ignored;
    std::filesystem::remove_all(_root, ignored);
}

} // namespace qel::recording
