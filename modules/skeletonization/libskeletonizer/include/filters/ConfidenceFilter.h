#pragma once

#include "filters/AbstractSkeletonFilter.h"

namespace qel::skeletonization::skeletonizer {

/// Lets each limb hang straight down from its first weak joint on, at confidence 0. It writes the
/// joints from shoulder to hand and from hip to ankle only, so it belongs behind another filter.
class ConfidenceFilter : public AbstractSkeletonFilter {
public:
    /// A joint is weak below `confidenceThreshold`. With `correctHandsConfidence`, so is the far
    /// arm of a half-turned body when it seems to have been mistaken for the near one.
    ConfidenceFilter(float confidenceThreshold, bool correctHandsConfidence)
        : _confidenceThreshold(confidenceThreshold), _correctHandsConfidence(correctHandsConfidence)
    {}

    void filter(Skeleton& skeleton, const Joints& measured) override;
    void reset(int /*userId*/) override {}

private:
    float _confidenceThreshold;
    bool _correctHandsConfidence;
};

} // namespace qel::skeletonization::skeletonizer
