#pragma once

#include "angle/AngleProvider.h"
#include "regression/RegressionSkeletonizer.h"
#include "skeletonizer/UserSamples.h"

namespace qel::skeletonization::skeletonizer {

/// The view that one tree was trained on, in the degrees of `AngleProvider`.
struct TreeAngleParameters {
    int id = 0; ///< For the reader of the configuration; a tree is known by its place in the list.
    float angle = 0;
    float range = 0; ///< How far from `angle` it may be chosen, the hysteresis included.
};

struct AngleSkeletonizerParameters : RegressionParameters {
    std::shared_ptr<const AngleProvider> angleProvider;
    std::vector<TreeAngleParameters> treeAngles; ///< By tree; one without an entry is never chosen.
    int angleDelta = 5; ///< Degrees credited to the tree in use, and charged to every other.
};

/// A regression skeletonizer in which only one tree votes: the one that was trained on the view
/// nearest to how the user stood in the previous frame. It has no pose step.
class AngleSkeletonizer : public RegressionSkeletonizer {
public:
    /// Also throws `std::runtime_error` if there are more `treeAngles` than trees.
    explicit AngleSkeletonizer(const AngleSkeletonizerParameters& parameters);

    void process(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) override;
    void reset() override {}

    /// The tree whose angle is nearest to 0, with which every user starts.
    int getFrontalTreeIndex() const;
    /// The tree that voted for a user last.
    int getUserTree(int userId) const;

protected:
    void classifyPixels() override;

private:
    static constexpr int NO_TREE = -1;
    /// A user with a higher id stays with the frontal tree.
    static constexpr int HIGHEST_USER_ID = 25;

    void selectCurrentUser();
    float computeAngle() const { return _angleProvider->compute(*getSkeleton()); }
    int findBestTree(float viewAngle) const;
    void setUserTree(int tree);

    std::shared_ptr<const AngleProvider> _angleProvider;
    std::vector<TreeAngleParameters> _treeAngles;
    float _angleDelta;
    PerUser<int> _userTreeIndices;

    // The frame in hand.
    int _currentUserId = 0;
    UserSamples _samples;
    std::vector<int> _leaves;
};

} // namespace qel::skeletonization::skeletonizer
