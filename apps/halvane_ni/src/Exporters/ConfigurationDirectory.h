#pragma once

#include "io/Json.h"

#include <string>

namespace qel::module {

/// The directory with which the module was registered. The runtime need not name it for every node,
/// so an exporter remembers it.
class ConfigurationDirectory {
public:
    /// Null keeps the earlier directory. Throws if that leaves none.
    void update(const char* directory);

    /// Ends with a slash.
    const std::string& path() const { return _path; }
    std::string configurationFile() const { return _path + "./halvane.config"; }
    /// Throws, naming the file, if that is missing or no JSON.
    utils::io::JsonNode readConfiguration() const;

private:
    std::string _path;
};

std::string withFinalSlash(std::string directory);

} // namespace qel::module
