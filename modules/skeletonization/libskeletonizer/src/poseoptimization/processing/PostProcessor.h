#pragma once

#include "poseoptimization/model/Skeleton.h"

#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// Adapts the model to its user from one fit to the next.
class AbstractPostProcessor {
public:
    virtual ~AbstractPostProcessor() = default;

    virtual void process(Skeleton& skeleton) = 0;
    /// Forgets the user, and undoes what `process` did to the model's reference lengths.
    virtual void reset(Skeleton& skeleton) = 0;
};

/// Estimates the user's height from the lengths of the bones, and scales the model to it.
/// Heights are in millimetres.
class PostProcessor final : public AbstractPostProcessor {
public:
    struct HeightSample {
        float height;
        float support; ///< Roughly, how many bones agree with it.
    };

    void process(Skeleton& skeleton) override;
    void reset(Skeleton& skeleton) override;

    /// Takes the model's present lengths into the estimate; 0 while none has been plausible.
    float estimateHeight(const Skeleton& skeleton);
    /// Leaves the two halves of the spine as they are.
    static void scaleToHeight(Skeleton& skeleton, double height);

private:
    void remember(const HeightSample& sample);
    void smoothTowards(float height);

    int _aboveCount = 0; ///< Estimates in a row that were about as tall as the tallest stored one.
    std::vector<HeightSample> _history;
    float _height = 0;
    float _previousHeight = 0;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
