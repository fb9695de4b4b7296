/*
 * Remembers the registered directory and loads the JSON configuration from it. update must have
 * succeeded once before the path or the file is used, since until then the path is empty.
 */
#include "Exporters/ConfigurationDirectory.h"

#include <boost/property_tree/json_parser/error.hpp>

#include <stdexcept>

namespace qel::module {

void ConfigurationDirectory::update(const char* directory)
{
    if (directory)
        _path = directory;
    if (_path.empty())
        throw std::runtime_error("Halvane is registered without a configuration directory");
    // Adds no second slash, so a call that keeps the old path leaves it as it is.
    _path = withFinalSlash(_path);
}

utils::io::JsonNode ConfigurationDirectory::readConfiguration() const
{
    try {
        return utils::io::JsonNode::load(configurationFile());
    } catch (const boost::property_tree::json_parser::json_parser_error&) {
        throw std::runtime_error("Error parsing config: " + configurationFile());
    }
}

std::string withFinalSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

} // namespace qel::module
