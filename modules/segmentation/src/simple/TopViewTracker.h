#pragma once

#include "segmentation_interface/HumanInfo.h"

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include <deque>
#include <optional>
#include <vector>

namespace qel::segmentation {

/// Follows the candidates of a `SimpleSegmentation` over time, and takes those that walk for
/// people. Positions are x and z in millimetres; times are in seconds from any origin.
class TopViewTracker {
public:
    struct Waypoint {
        cv::Point2f position;
        double time;
    };

    struct Track {
        int id = 0;
        Waypoint latest;
        std::deque<Waypoint> history; ///< The last 40 places, more than 50 mm apart; oldest first.
        std::optional<cv::KalmanFilter> filter;
        bool hasWalked = false;
    };

    /// With `smoothing`, each track runs its points through a constant-velocity Kalman filter.
    explicit TopViewTracker(bool smoothing = false) : _smoothing(smoothing) {}

    void update(const std::vector<cv::Point2f>& points, double time);

    const std::vector<Track>& tracks() const { return _tracks; }
    /// A record, with a centre at y = 0, for each track that has walked.
    std::vector<HumanInfo> humans() const;
    std::optional<HumanInfo> findHuman(int id) const;

    /// `count` positions, at least two, spread evenly over the entries of the track's history.
    static std::vector<cv::Point2f> resampleHistory(const Track& track, int count);

private:
    void startTrack(const Waypoint& first);
    static void extend(Track& track, Waypoint next);

    bool _smoothing;
    std::vector<Track> _tracks;
};

} // namespace qel::segmentation
