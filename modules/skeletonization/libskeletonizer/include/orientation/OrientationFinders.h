#pragma once

#include "ni/CoordConverter.h"
#include "orientation/AbstractOrientationFinder.h"

#include <Eigen/Geometry>

namespace qel::skeletonization::skeletonizer {

/// Orients the torso and the waist. A joint whose neighbours are missing gets the identity.
class BaseOrientationFinder : public AbstractOrientationFinder {
public:
    /// The positions are real-world points already, so no finder has a use for the converter.
    explicit BaseOrientationFinder(const utils::ni::CoordConverter* /*converter*/ = nullptr) {}

    void find(Skeleton* skeleton) override;

protected:
    /// The directions in which the segments have the identity for their orientation.
    struct ReferencePose {
        cv::Point3f armA, armB, legs;
    };

    void computeOrientations() override;
    /// Orients the neck, the shoulders, the elbows, the hips and the knees along their segments.
    void orientSegments(const ReferencePose& reference);

    /// The rotation that turns the direction from `start` to `end` onto `reference`.
    Eigen::Quaternionf computeSegmentOrientation(Joint start, Joint end,
                                                 const cv::Point3f& reference) const;
    /// The rotation that turns `reference` onto the normal of the plane through three joints, whose
    /// coordinates are first multiplied by `signs`.
    Eigen::Quaternionf computeFrameOrientation(Joint a, Joint b, Joint c,
                                               const cv::Point3f& reference,
                                               const cv::Vec3f& signs) const;

private:
    void orientTrunkJoint(Joint joint, Joint above, Joint first, Joint second);
    bool areApart(Joint a, Joint b) const;

    Skeleton* _skeleton = nullptr; ///< The record of the running `find`.
};

/// Also orients the neck and the limbs, each against the up direction.
class GlobalUpOrientationFinder : public BaseOrientationFinder {
public:
    using BaseOrientationFinder::BaseOrientationFinder;

protected:
    void computeOrientations() override;
};

/// Also orients the neck and the limbs, each against its direction in a T pose.
class TPoseOrientationFinder : public BaseOrientationFinder {
public:
    using BaseOrientationFinder::BaseOrientationFinder;

protected:
    void computeOrientations() override;
};

} // namespace qel::skeletonization::skeletonizer
