#pragma once

#include "skeletonizer/BasicSkeletonizer.h"

#include <memory>
#include <string>

namespace qel::config {

using skeletonization::skeletonizer::AbstractOrientationFinder;
using skeletonization::skeletonizer::AbstractSkeletonFilter;
using skeletonization::skeletonizer::AbstractSkeletonizer;

/// What a configuration file builds.
struct SkeletonPipeline {
    std::string path; ///< The configuration file.
    std::string dir;  ///< Put in front of every data file's name; ends with a slash.
    /// Pixels of a 640-wide image. Set it before loading; at 0 the file must give it.
    float focal = 0;

    // Each may borrow those above it, and is destroyed before them.
    std::unique_ptr<utils::ni::CoordConverter> coordConverter;
    std::unique_ptr<utils::normalization::AbstractDepthMapNormalizer> normalizer;
    std::unique_ptr<AbstractOrientationFinder> orientationFinder; ///< May be null.
    std::unique_ptr<AbstractSkeletonFilter> filter;               ///< May be null.
    std::unique_ptr<AbstractSkeletonizer> skeletonizer;

    skeletonization::skeletonizer::SkeletonizerParts parts() const
    {
        return {filter.get(), orientationFinder.get(), normalizer.get(), coordConverter.get()};
    }

    void destroyObjects()
    {
        skeletonizer.reset();
        filter.reset();
        orientationFinder.reset();
        normalizer.reset();
        coordConverter.reset();
    }
};

} // namespace qel::config
