#pragma once

#include "poseoptimization/Points.h"
#include "poseoptimization/model/Skeleton.h"

#include <limits>

namespace qel::skeletonization::skeletonizer::poseoptimization {

struct Segment {
    cv::Point3f start, end;
};

/// The point of `first` and the point of `second` that are nearest to each other.
std::pair<cv::Point3f, cv::Point3f> closestPointsOfSegments(const Segment& first,
                                                            const Segment& second);

/// A model's flesh in one pose: a solid cylinder with flat ends around each bone but the root.
class BoneGeometry {
public:
    /// Where a cylinder begins that is longer or shorter than its bone.
    enum class Anchor { BONE_START, BONE_END };

    struct ClosestPoint {
        cv::Point3f point;
        float squaredDistance = std::numeric_limits<float>::max();
    };
    struct NearestBone : ClosestPoint {
        const Bone* bone = nullptr; ///< Null for a model without any cylinder.
    };

    /// A point whose squared distance is below this counts as inside.
    static constexpr float INSIDE = std::numeric_limits<float>::epsilon();

    /// `skeleton` must outlive the geometry, which does not follow its later poses.
    explicit BoneGeometry(const Skeleton& skeleton, Anchor anchor = Anchor::BONE_START);

    /// Of the bones that contain `point`, the first; of none, the nearest.
    NearestBone nearestBone(const cv::Point3f& point) const;
    double sumOfSquaredDistances(const Points& points) const;

    /// The foot of `point` on the line through `origin` along `direction`.
    static cv::Point3f footOnLine(const cv::Point3f& origin, const cv::Point3f& point,
                                  const cv::Point3f& direction);
    /// On the whole line through the segment.
    static ClosestPoint closestPointOnLine(const cv::Point3f& point, const Segment& line);
    /// On the circle around `centre` that stands square to `axis`; `point` must lie off the axis.
    static ClosestPoint closestPointOnRim(const cv::Point3f& point, const cv::Point3f& centre,
                                          float radius, const cv::Point3f& axis);
    /// A point inside is its own closest point. `axis` must have a length.
    static ClosestPoint closestPointOnCylinder(const cv::Point3f& point, const Segment& axis,
                                               float radius);

private:
    struct Cylinder {
        const Bone* bone;
        Segment axis;
        float radius;
    };

    std::vector<Cylinder> _cylinders;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
