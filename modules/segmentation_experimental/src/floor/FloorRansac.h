#pragma once

#include "floor/Geometry.h"
#include "floor/GroundGrid.h"

#include <optional>
#include <random>

namespace qel::segmentation_experimental {

/// Looks for a roughly level plane below the camera with many samples on it and few beneath it.
/// The best plane ever found competes in every later fit, which keeps the result steady.
class FloorRansac {
public:
    /// A plane with an upward unit normal, or nothing if no new hypothesis was convincing.
    std::optional<Plane> fit(const GroundSamples& samples);

private:
    struct Candidate {
        bool isBetterThan(const Candidate& other) const
        {
            return score > other.score || (score == other.score && error < other.error);
        }

        Plane plane;
        float score = 0; ///< The weight of the inliers; -1 for a plane that cannot be the floor.
        float error = 0; ///< The root of their summed squared distances.
    };

    static Candidate scored(const Plane& plane, const GroundSamples& samples,
                            const GroundSamples::Region& emphasised);
    Candidate baseline(const GroundSamples& samples) const;
    Plane drawPlane(const std::vector<cv::Vec3f>& points);

    Candidate _memory;
    std::mt19937 _random; ///< Its own, with the default seed: fits repeat and disturb nobody.
};

} // namespace qel::segmentation_experimental
