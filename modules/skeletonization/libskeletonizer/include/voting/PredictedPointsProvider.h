#pragma once

#include "bodyclassifier/ForestStatistics.h"
#include "normalization/DepthMapNormalizer.h"
#include "skeletonizer/Skeleton.h"
#include "voting/StatisticsJoint.h"

namespace qel::skeletonization::skeletonizer {

using classification::bodyclassifier::PixelList;
using classification::bodyclassifier::TableForest;

/// Lets a grid of the user's pixels vote for joints through every tree of a forest, and drops the
/// votes that the user's previous skeleton speaks against. Serves one skeletonizer.
class BasicPredictedPointsProvider {
public:
    /// `normalizer` and `coordConverter` are borrowed and must outlive the provider. `statistics`
    /// must pass `checkStatistics`. `scale` is samples per pixel along each axis.
    BasicPredictedPointsProvider(const utils::normalization::DepthMapNormalizer* normalizer,
                                 const utils::ni::CoordConverter* coordConverter,
                                 std::shared_ptr<TableForest> forest, ForestStatistics statistics,
                                 float scale);
    virtual ~BasicPredictedPointsProvider() = default;

    /// Appends to `clouds`, which holds one for each joint of the statistics. `image` is the
    /// normaliser's latest result with the probe border, and `mask` its mask without the border.
    virtual void predict(const cv::Mat& image, const cv::Mat& mask, VoteClouds& clouds);

    /// How many trees each sampled pixel votes through.
    virtual int getTreeCount() const { return _forest->treeCount(); }
    /// How many pixels the last `predict` sampled.
    virtual int getPointsCount() const { return _pointsCount; }

    /// The user's record as the previous frame left it. Borrowed; set it before each `predict`.
    const Skeleton* skeleton = nullptr;

protected:
    /// Chooses the pixels that vote, and counts them.
    virtual void preparePrediction(const cv::Mat& image, const cv::Mat& mask);
    /// Leaves the pixels that vote through `tree` in `_pixelList`, and their leaves in `_leaves`.
    virtual void evaluateTree(int tree);
    virtual void accumulateVotes(int tree, VoteClouds& clouds);

    std::shared_ptr<TableForest> _forest;
    int _step; ///< Pixels from one sample to the next.
    cv::Mat _image;
    PixelList _pixelList;
    std::vector<int> _leaves;
    int _pointsCount = 0;

private:
    const utils::normalization::DepthMapNormalizer* _normalizer;
    const utils::ni::CoordConverter* _coordConverter;
    ForestStatistics _statistics;
    std::vector<cv::Point3f> _points; ///< Where the pixels of `_pixelList` lie in the real world.
    VoteCloud _farHeadVotes;
    VoteCloud _farNeckVotes;
};

/// Deals the grid's columns out to the trees, so that each pixel costs one tree and not all.
class RandomTreePredictedPointsProvider : public BasicPredictedPointsProvider {
public:
    RandomTreePredictedPointsProvider(const utils::normalization::DepthMapNormalizer* normalizer,
                                      const utils::ni::CoordConverter* coordConverter,
                                      std::shared_ptr<TableForest> forest,
                                      ForestStatistics statistics, float scale);

    int getTreeCount() const override { return 1; }

protected:
    void preparePrediction(const cv::Mat& image, const cv::Mat& mask) override;
    void evaluateTree(int tree) override;

private:
    std::vector<PixelList> _treePixelLists;
};

} // namespace qel::skeletonization::skeletonizer
