#pragma once

#include "config/SkeletonPipeline.h"

namespace qel::config {

/// Reads one format of configuration file.
class ConfigLoader {
public:
    virtual ~ConfigLoader() = default;

    /// Fills `pipeline` from the file at its `path`; true if it did.
    virtual bool load(SkeletonPipeline& pipeline) = 0;
};

} // namespace qel::config
