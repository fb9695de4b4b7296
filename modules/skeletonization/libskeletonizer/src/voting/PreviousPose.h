#pragma once

#include "skeletonizer/Skeleton.h"
#include "voting/LimbSegment.h"
#include "voting/StatisticsJoint.h"

#include <optional>

namespace qel::skeletonization::skeletonizer {

/// What a user's previous skeleton says about this frame's votes. That of a new user, whose record
/// is all zero, objects to none of them.
class PreviousPose {
public:
    explicit PreviousPose(const Skeleton& skeleton);

    /// Whether the real-world `pixel` lies on the limb opposite to the one it votes for. Left and
    /// right look alike to the trees, so only the past can tell them apart.
    bool isOnOppositeLimb(const cv::Point3f& pixel, int joint) const;

    /// Whether a spare wrist vote lands on the forearm of `wrist`, one of the two wrist clouds.
    bool isOnForearm(const cv::Point3f& vote, StatisticsJoint wrist) const;

    bool isFarFromHead(const cv::Point3f& vote) const { return _head.excludes(vote); }
    bool isFarFromNeck(const cv::Point3f& vote) const { return _neck.excludes(vote); }

    /// Where the neck should be by now; nothing if it was not found last time.
    const std::optional<cv::Point3f>& neckSubstitute() const { return _neckSubstitute; }

private:
    /// The ball in which a joint is expected.
    struct Surroundings {
        Surroundings(const Skeleton& skeleton, Joint joint, Joint neighbour);

        bool excludes(const cv::Point3f& point) const
        {
            return center.z > 0 &&
                   utils::clusterization::squaredDistance(point, center) > radius * radius;
        }

        cv::Point3f center;
        float radius;
    };

    LimbSegment _forearmA, _forearmB;
    LimbSegment _shinA, _shinB;
    Surroundings _head, _neck;
    std::optional<cv::Point3f> _neckSubstitute;
};

} // namespace qel::skeletonization::skeletonizer
