/*
 * Learns the user's bone and connection lengths frame by frame. Trusted joints give raw lengths,
 * these suggest heights, and the tracked height in turn says what each length should be. A raw
 * length near that expectation is used, any other is replaced by it, and the result is blended
 * with the previous length. `smoothLengths` fixes this order: the tracker has to be updated first,
 * because the later steps read its height and whether it has a past.
 */
#include "kinematics/FABRIKSkeleton.h"
#include "kinematics/Points.h"

namespace qel::utils::kinematics {
namespace {

/// A length as a share of the body's height.
struct Ratios {
    // Measurements are divided by `measured` to get a height, and the height is multiplied by
    // `expected` to get a length. An upper arm measured at 260 mm suggests 260 / 0.1529, about
    // 1700 mm, for which the model expects 1700 * 0.167781, about 285 mm.
    double expected; ///< What the model is given.
    double measured; ///< What a skeletonizer tends to find.
};

struct Proportion {
    bone::Id bone;
    Ratios ratios;
    bool tellsHeight; ///< Not the short bones, nor the shins, whose ends are often hidden.
};

constexpr Ratios UPPER_ARM{0.167781, 0.1529};
constexpr Ratios FOREARM{0.153169, 0.17263};
constexpr Ratios PALM{0.062625, 0.038619};
constexpr Ratios THIGH{0.25072, 0.22928};
constexpr Ratios SHIN{0.23584, 0.263025};

constexpr Proportion PROPORTIONS[] = {
    {bone::WAIST, {0.122375, 0.11192}, true},
    {bone::TORSO, {0.150906, 0.16066}, true},
    {bone::NECK, {0.073719, 0.085675}, false},
    {bone::SHOULDER_A, UPPER_ARM, true},
    {bone::ELBOW_A, FOREARM, true},
    {bone::WRIST_A, PALM, false},
    {bone::SHOULDER_B, UPPER_ARM, true},
    {bone::ELBOW_B, FOREARM, true},
    {bone::WRIST_B, PALM, false},
    {bone::HIP_A, THIGH, true},
    {bone::KNEE_A, SHIN, false},
    {bone::HIP_B, THIGH, true},
    {bone::KNEE_B, SHIN, false},
    {bone::COLLAR, {0.050538, 0.065657}, true},
};

// The connections come in pairs of one length.
constexpr int FIRST_HIP_CONNECTION = 0;
constexpr int FIRST_SHOULDER_CONNECTION = 2;
// A single ratio, as the hips are given a length from the height but do not help to estimate it.
constexpr double WAIST_TO_HIP = 0.075;
constexpr Ratios COLLAR_TO_SHOULDER{0.12, 0.11};

/// `measured` if it lies within `tolerance` (a fraction) of `expected`, otherwise `expected`.
float plausible(float measured, double expected, double tolerance)
{
    // A length of 0, the mark for "not measured", is outside the tolerance of any positive
    // expectation and so turns into the expected length.
    return std::abs(measured - expected) <= tolerance * expected ? measured
                                                                 : static_cast<float>(expected);
}

float spanOf(const FABRIKConnection& connection, const FABRIKSkeleton::Points& measured)
{
    return distance(measured[connection.first], measured[connection.second]);
}

} // namespace

void FABRIKSkeleton::smoothLengths(const Points& measured, const Confidences& confidences)
{
    const std::vector<float> lengths = measureBones(measured, confidences);
    _heightTracker.update(estimateHeight(measured, lengths));
    updateBoneLengths(lengths);
    updateConnectionLengths(measured);
}

/// By bone: its length in this frame, or 0 unless both its ends are trusted.
std::vector<float> FABRIKSkeleton::measureBones(const Points& measured,
                                                const Confidences& confidences) const
{
    const auto isTrusted = [&](int id) {
        // The id is tested first, since a negative one would index outside the vectors.
        return id >= 0 && confidences[id] >= CONFIDENT && hasDepth(measured[id]);
    };
    std::vector<float> lengths(bones.size());
    for (const FABRIKBone& bone : bones) {
        if (const int child = bone.getFirstChildId(); isTrusted(bone.id) && isTrusted(child))
            lengths[bone.id] = distance(measured[bone.id], measured[child]);
    }
    return lengths;
}

/// The heights that this frame's bones and shoulders suggest.
std::vector<float> FABRIKSkeleton::estimateHeight(const Points& measured,
                                                  const std::vector<float>& lengths) const
{
    std::vector<float> estimates;
    for (const auto& [id, ratios, tellsHeight] : PROPORTIONS) {
        const auto estimate = static_cast<float>(lengths[id] / ratios.measured);
        // Bones that were not measured have length 0 and drop out here.
        if (tellsHeight && estimate > 0 && _heightTracker.isPlausible(estimate))
            estimates.push_back(estimate);
    }
    // Both shoulder spans are added without a condition, so the tracker gets two estimates even in
    // a frame where no bone was measured.
    for (const int i : {FIRST_SHOULDER_CONNECTION, FIRST_SHOULDER_CONNECTION + 1}) {
        estimates.push_back(
            static_cast<float>(spanOf(connections[i], measured) / COLLAR_TO_SHOULDER.measured));
    }
    return estimates;
}

void FABRIKSkeleton::updateBoneLengths(const std::vector<float>& lengths)
{
    constexpr double TOLERANCE = 0.1;

    for (const Proportion& proportion : PROPORTIONS) {
        // The 0 makes the collar follow the height alone, although its measured length does count
        // towards that height.
        const float measured = proportion.bone == bone::COLLAR ? 0 : lengths[proportion.bone];
        float& length = bones[proportion.bone].length;
        // At a height of 1700 an upper arm may differ by 28.5 mm from 285: 260 is kept, 250
        // becomes 285. With a smoother of 0.8 and a previous length of 280, the 260 moves it to
        // 0.2 * 260 + 0.8 * 280 = 276.
        length = smoothed(plausible(measured, height() * proportion.ratios.expected, TOLERANCE),
                          length, _header.bonesLengthSmoother);
    }
    // Done after smoothing, so both bones of a pair also enter the next frame with the same
    // previous length. Lengths of 276 and 285 both become 285.
    for (const auto& [first, second] : bonePairs) {
        const float longer = std::max(bones[first].length, bones[second].length);
        bones[first].length = bones[second].length = longer;
    }
}

void FABRIKSkeleton::updateConnectionLengths(const Points& measured)
{
    constexpr double TOLERANCE = 0.2;

    for (const auto& [i, ratio] :
         {std::pair(FIRST_HIP_CONNECTION, WAIST_TO_HIP),
          std::pair(FIRST_SHOULDER_CONNECTION, COLLAR_TO_SHOULDER.expected)}) {
        // The shorter span speaks for both sides. At a height of 1700 the hips are expected at
        // 127.5 mm, give or take 25.5, so spans of 140 and 160 yield 140 before smoothing.
        const float shorter =
            std::min(spanOf(connections[i], measured), spanOf(connections[i + 1], measured));
        // Both entries are written together, so the first can serve as the previous length of
        // either.
        connectionLengths[i] = connectionLengths[i + 1] =
            smoothed(plausible(shorter, height() * ratio, TOLERANCE), connectionLengths[i],
                     _header.bonesConnectionsSmoother);
    }
}

float FABRIKSkeleton::smoothed(float length, float previous, float smoother) const
{
    // In a user's first frame the previous length does not come from that user, so the new one is
    // taken whole.
    return _heightTracker.hasPast() ? length * (1 - smoother) + smoother * previous : length;
}

} // namespace qel::utils::kinematics
