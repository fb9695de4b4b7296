#pragma once

#include "middleware/User.h"
#include "skeletonizer/Skeleton.h"

#include <opencv2/core.hpp>

#include <memory>

namespace qel::skeletonization::skeletonizer {

using UserPtr = std::shared_ptr<const halvane::User>;

/// Turns one user's depth pixels into their skeleton. One object serves all users in turn, on one
/// thread.
class AbstractSkeletonizer {
public:
    virtual ~AbstractSkeletonizer() = default;

    /// Chooses the record that `process` writes. It is borrowed, and its `userId` must be set.
    void setSkeleton(Skeleton* skeleton) { _skeleton = skeleton; }
    Skeleton* getSkeleton() const { return _skeleton; }

    /// `depth` is CV_16U in millimetres, 0 where nothing was measured; `userMask` has its size and
    /// is non-zero on the user.
    virtual void process(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) = 0;

    /// Forgets what the skeletonizer itself remembers of all users.
    virtual void reset() = 0;

    /// The start of `process`: forgets the user's past if their record is fresh.
    virtual void prepare(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) = 0;

protected:
    double _scale = 0.5; ///< Samples per pixel of the normalised image, along each axis.

private:
    Skeleton* _skeleton = nullptr;
};

} // namespace qel::skeletonization::skeletonizer
