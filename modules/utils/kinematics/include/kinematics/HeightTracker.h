#pragma once

#include <vector>

namespace qel::utils::kinematics {

/// An estimate of a user's height in millimetres, and how well it is supported.
struct HeightSample {
    float value;
    float weight;
};

/// Follows one user's height through the noisy estimates that their bones give in each frame: the
/// mode of each frame enters a history of the best-supported frames, whose mode is then smoothed.
class HeightTracker {
public:
    HeightTracker() = default;
    /// The range in millimetres that the height never leaves.
    HeightTracker(float minHeight, float maxHeight) : _minHeight(minHeight), _maxHeight(maxHeight)
    {}

    void update(const std::vector<float>& estimates);

    /// Millimetres; 0 before the first update.
    float height() const { return _height; }
    /// Whether there was a frame before the latest one.
    bool hasPast() const { return _history.size() >= 2; }
    bool isPlausible(float height) const { return height > _minHeight && height < _maxHeight; }

private:
    void remember(const HeightSample& frame);
    void approach(float target);
    float clamped(float height) const;

    float _minHeight = 0;
    float _maxHeight = 0;
    float _height = 0;
    float _previousHeight = 0;
    std::vector<HeightSample> _history;
};

} // namespace qel::utils::kinematics
