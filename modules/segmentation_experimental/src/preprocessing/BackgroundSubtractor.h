#pragma once

#include "records/SegmentsInfo.h"

namespace qel::segmentation_experimental {

struct TrackingInfo;

/// A model, at the working size, of the scene behind the people.
///
/// The dynamic model is a running mean and variance of each pixel, and only marks the pixels that
/// match it. The static models are a depth picture that the pipeline cuts away: the nearest depth
/// of the first frames, or a file. `subtract` and `update` may run on any thread, but not at once.
class BackgroundSubtractor {
public:
    /// A picture that cannot be used is reported on the error stream and leaves the model empty.
    explicit BackgroundSubtractor(const BackgroundSettings& settings);

    const BackgroundSettings& getSettings() const { return _settings; }

    /// Writes `backgroundMask`, and `backgroundModel` once the model has the working size.
    void subtract(SegmentsInfo& info) const;

    /// Learns from a tracked frame, and writes `backgroundFrames`.
    void update(SegmentsInfo& info, const TrackingInfo& tracking);

private:
    void calibrate(const cv::Mat1w& depth);
    void learn(const cv::Mat1w& depth, const TrackingInfo& tracking);

    const BackgroundSettings _settings;
    int _calibrationFrames = 0;
    cv::Mat1f _mean;              ///< Millimetres; empty while there is no model.
    cv::Mat1f _variance;          ///< mm²; of the dynamic model only.
    cv::Mat_<int8_t> _confidence; ///< Readings that agreed minus those that did not; likewise.
};

} // namespace qel::segmentation_experimental
