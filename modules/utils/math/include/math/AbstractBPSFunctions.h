#pragma once

namespace qel::utils::math {

/// The costs of a labelling problem, in which each node takes one of a few labels.
class AbstractBPSFunctions {
public:
    virtual ~AbstractBPSFunctions() = default;

    virtual float getUnaryCost(int node, int label) const = 0;
    virtual float getPairwiseCost(int node1, int node2, int label1, int label2) const = 0;
    /// Works out the costs of the problem in hand.
    virtual void computeCosts() = 0;
};

} // namespace qel::utils::math
