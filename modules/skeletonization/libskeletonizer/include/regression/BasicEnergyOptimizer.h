#pragma once

#include "math/AbstractBPSFunctions.h"

#include <stdexcept>
#include <vector>

namespace qel::skeletonization::skeletonizer {

/// A labelling problem over points of the type `Label`, with its costs in tables. A derived class
/// fills them; nodes and labels are not checked against their size.
template <typename Label>
class BasicEnergyOptimizer : public utils::math::AbstractBPSFunctions {
public:
    float getUnaryCost(int node, int label) const override
    {
        return _unaryCosts[node * _labelCount + label];
    }

    float getPairwiseCost(int node1, int node2, int label1, int label2) const override
    {
        const int pair = node1 * _nodeCount + node2;
        return _pairwiseCosts[(pair * _labelCount + label1) * _labelCount + label2];
    }

    void computeCosts() override { throw std::runtime_error("Not implemented"); }

    float pairwiseWeight = 0.4f;
    float unaryWeight = 0.6f;

protected:
    std::vector<float> _pairwiseCosts;
    std::vector<float> _unaryCosts;
    int _nodeCount = 0;
    int _labelCount = 0;
};

} // namespace qel::skeletonization::skeletonizer
