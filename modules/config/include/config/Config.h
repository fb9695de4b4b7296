#pragma once

#include "config/AbstractFactory.h"
#include "config/ConfigLoader.h"
#include "config/SkeletonPipeline.h"

#include <string>

namespace qel::config {

/// Builds a skeleton pipeline from a file and owns it.
class Config : public AbstractFactory<ConfigLoader> {
public:
    Config();

    /// Replaces the pipeline by that of a JSON (".config") or XML (".xml") file whose data files
    /// lie in `dir`. Returns false for an XML file that cannot be parsed; throws for anything else
    /// that is wrong. A load that follows a successful one takes the focal length from the file.
    bool load(const std::string& path, const std::string& dir);

    SkeletonPipeline& getPipeline() { return _pipeline; }

private:
    bool _loaded = false;
    SkeletonPipeline _pipeline;
};

} // namespace qel::config
