#pragma once

#include "filters/AbstractSkeletonFilter.h"
#include "ni/CoordConverter.h"
#include "normalization/DepthMapNormalizer.h"
#include "orientation/AbstractOrientationFinder.h"
#include "skeletonizer/AbstractSkeletonizer.h"

namespace qel::skeletonization::skeletonizer {

class AbstractPixelClassifier {
public:
    virtual ~AbstractPixelClassifier() = default;

    /// The body part at (x, y) of a depth map with a probe border, or -1 for none.
    virtual float classify(const cv::Mat& paddedDepth, int x, int y) = 0;
};

class AbstractJointFinder {
public:
    virtual ~AbstractJointFinder() = default;

    /// Appends the joints that an image of body parts and its depths show.
    virtual void find(const cv::Mat& classes, const cv::Mat& depth, Joints& joints) = 0;
};

/// What every skeletonizer borrows from its pipeline, which must outlive it. Null skips that step.
struct SkeletonizerParts {
    AbstractSkeletonFilter* filter = nullptr;
    AbstractOrientationFinder* orientationFinder = nullptr;
    utils::normalization::AbstractDepthMapNormalizer* normalizer = nullptr;
    const utils::ni::CoordConverter* coordConverter = nullptr;
};

/// The fixed sequence of steps that most skeletonizers follow; each replaces the steps it needs to.
class BasicSkeletonizer : public AbstractSkeletonizer {
public:
    /// `classifier` and `jointFinder` are borrowed, and needed only by a skeletonizer that keeps
    /// `classifyPixels` and `findJoints` as they are here.
    explicit BasicSkeletonizer(const SkeletonizerParts& parts,
                               AbstractPixelClassifier* classifier = nullptr,
                               AbstractJointFinder* jointFinder = nullptr);

    void process(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) override;
    void reset() override {}
    void prepare(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) override;

protected:
    virtual void normalize();
    virtual void classifyPixels();
    virtual void findJoints();
    virtual void filterJoints();
    virtual void finish();

    AbstractPixelClassifier* _classifier;
    AbstractSkeletonFilter* _filter;
    AbstractJointFinder* _jointFinder;
    utils::normalization::AbstractDepthMapNormalizer* _normalizer;
    AbstractOrientationFinder* _orientationFinder;
    const utils::ni::CoordConverter* _coordConverter;

    // The frame in hand. `_depth` and `_userMask` share the caller's pixels.
    cv::Mat _depth;
    cv::Mat _userMask;
    UserPtr _user;
    cv::Mat _normalizedDepth;     ///< CV_16U, 0 off the user; empty if there is no user.
    cv::Mat _normalizedFullDepth; ///< The same with the surroundings, where a step asks for it.
    cv::Mat _mask;                ///< CV_8U; the user in the normalised image, once there is one.
    cv::Mat _classes;             ///< CV_8U, the body part of each sample.
    Joints _joints;               ///< As measured.
};

} // namespace qel::skeletonization::skeletonizer
