/*
 * Chooses a loader by the file's extension and has it refill the one pipeline kept here.
 */
#include "config/Config.h"

#include "Loaders.h"

#include <boost/filesystem/path.hpp>

#include <utility>

namespace qel::config {

Config::Config()
{
    add("xml", std::make_shared<XMLConfigLoader>());
    add("config", std::make_shared<PtreeConfigLoader>());
}

bool Config::load(const std::string& path, const std::string& dir)
{
    _pipeline.destroyObjects();
    // Cleared before anything below can throw, so that after a failed load the caller's focal
    // length still serves the next try.
    if (std::exchange(_loaded, false))
        _pipeline.focal = 0;
    _pipeline.dir = dir;
    _pipeline.path = path;

    const std::string extension = boost::filesystem::path(path).extension().string().substr(1);
    _loaded = get(extension)->load(_pipeline);
    return _loaded;
}

} // namespace qel::config
