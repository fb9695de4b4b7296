#pragma once

#include "Factories.h"
#include "config/ConfigLoader.h"

namespace qel::config {

/// Reads the JSON format, in which "Skeletonization.Type" names the section to build.
class PtreeConfigLoader : public ConfigLoader {
public:
    bool load(SkeletonPipeline& pipeline) override;

private:
    PtreeSkeletonizerFactory _skeletonizers;
    PtreeFilterFactory _filters;
    PtreeOrientationFactory _orientationFinders;
};

/// Reads the XML format, in which each element's "type" names what to build.
class XMLConfigLoader : public ConfigLoader {
public:
    bool load(SkeletonPipeline& pipeline) override;

private:
    XMLSkeletonizerFactory _skeletonizers;
    XMLFilterFactory _filters;
    XMLOrientationFactory _orientationFinders;
};

} // namespace qel::config
