/*
 * Smooths each user's joints by moving the last output only part of the way to the new
 * measurement, with a gain per joint and axis. `filter` first lets the upper body vote on whether
 * it moves as a whole. A joint carried by that vote follows in proportion to its displacement; the
 * others weigh the measurement against a constant-velocity prediction. The outputs go back into
 * the user's tracks, so the next frame is predicted from smoothed positions and not from raw ones.
 */
#include "filters/ThresholdSkeletonFilter.h"

#include "kinematics/Points.h"

#include <array>
#include <optional>

namespace qel::skeletonization::skeletonizer {
namespace {

using namespace utils::kinematics;

constexpr size_t REMEMBERED_CHANGES = 3;
constexpr double LARGEST_WEIGHT = 1e15;

constexpr std::array VOTERS{HEAD, NECK, TORSO, WAIST, COLLAR_A, SHOULDER_A, COLLAR_B, SHOULDER_B};

// Both tests below compare positions in the `Joint` enumeration, so reordering it changes which
// joints they cover.
bool isUpperBodyJoint(int joint)
{
    return joint <= SHOULDER_A || joint == COLLAR_B || joint == SHOULDER_B;
}

bool isDamped(int joint)
{
    return (joint >= HEAD && joint <= COLLAR_A) || joint == COLLAR_B;
}

float largestGain(int joint)
{
    return joint == NECK || joint == COLLAR_A || joint == COLLAR_B ? 0.5f : 1.0f;
}

/// The odds that a limb joint stands still, from Gaussians of 15 mm and of 1.5 mm per frame.
double displacementWeight(double displacement, double velocity)
{
    constexpr double FLATTENING = 0.16;
    const auto likelihood = static_cast<float>(
        std::exp(-displacement * displacement / 450 - velocity * velocity / 4.5));
    // The small power keeps the odds high for longer: at 15 mm and no velocity the likelihood is
    // 0.61, which would give odds of 1.5, but flattened it is 0.92 and gives 12.
    const auto still = static_cast<float>(std::pow(likelihood, FLATTENING));
    // A joint that does not move at all divides by zero here; the cap keeps the weight finite, so
    // that weight / (weight + 1) stays a number.
    return std::min(still / (1.0 - still), LARGEST_WEIGHT);
}

/// The same for the upper body: odds that soar once both values are within their ranges.
double rangeWeight(double displacement, double velocity)
{
    constexpr double STILL_RANGE_MM = 15;
    constexpr double STILL_RANGE_MM_PER_FRAME = 2;
    const auto odds = [](double value, double range) {
        const double ratio = range / std::abs(value);
        // Half the range gives 2^10 = 1024, twice the range 0.5. The less favourable of the two
        // odds counts.
        return ratio > 1 ? std::pow(ratio, 10) : ratio;
    };
    return std::min({odds(displacement, STILL_RANGE_MM), odds(velocity, STILL_RANGE_MM_PER_FRAME),
                     LARGEST_WEIGHT});
}

/// The gain that takes one coordinate to the weighted mean of its measurement and of its
/// constant-velocity prediction.
float adaptiveGain(int joint, float measured, float previous, float older)
{
    const float displacement = previous - measured;
    const float velocity = previous - older;
    const double weight = isUpperBodyJoint(joint) ? rangeWeight(displacement, velocity)
                                                  : displacementWeight(displacement, velocity);
    const float predictionError = 2 * previous - older - measured;
    // Equivalent to measured + share * (prediction - measured), where share is weight / (weight +
    // 1). For an upper-body joint with older and previous at 100 and measured at 130, the weight
    // is 0.5, the share 1/3 and the gain 2/3, which leads to 120 unless the joint's largest gain
    // is lower.
    const auto gain =
        static_cast<float>(1 - weight / (weight + 1) * (predictionError / displacement));
    // Without any motion the quotient is 0 / 0. `clamp` would let the NaN through, and it would
    // then stay in the gain, which is blended from frame to frame.
    return std::isnan(gain) ? 0 : std::clamp(gain, 0.0f, largestGain(joint));
}

/// From +1 for a step in the neck's direction to -1 for one that is 40 degrees or more off it.
double agreementWithNeck(double degrees)
{
    // The score is 1 up to 8 degrees, 0.5 at 13, and 0 between 18 and 30.
    return std::clamp((18 - degrees) / 10, 0.0, 1.0) - std::clamp((degrees - 30) / 10, 0.0, 1.0);
}

/// Replaces the newest change by what the two before it suggest; false until there are three.
bool smoothVelocity(std::deque<cv::Point3f>& changes)
{
    constexpr float FAST_MM_PER_FRAME = 10;

    if (changes.size() != REMEMBERED_CHANGES)
        return false;
    for (const auto axis : {&cv::Point3f::x, &cv::Point3f::y, &cv::Point3f::z}) {
        const float oldest = changes[0].*axis;
        const float middle = changes[1].*axis;
        float& newest = changes[2].*axis;
        // Slow changes continue the trend: 2, 4, 8 becomes 3 + 4 = 7. Fast ones mostly repeat the
        // middle one: 1, 5, 20 becomes 4 + 4 = 8. The result stays in `changes` and is the middle
        // value of the next call.
        newest = std::abs(newest) < FAST_MM_PER_FRAME ? (newest - oldest) * 0.5f + middle
                                                      : 0.8f * middle + 0.2f * newest;
    }
    return true;
}

} // namespace

void ThresholdSkeletonFilter::filter(Skeleton& skeleton, const Joints& measured)
{
    const auto [entry, isNewUser] = _tracks.try_emplace(skeleton.userId);
    std::vector<Track>& tracks = entry->second;
    // Must precede the vote, which indexes the tracks by the measured joints.
    tracks.resize(std::max(tracks.size(), measured.size()));
    const auto count = static_cast<int>(measured.size());

    if (isNewUser) {
        for (int joint = 0; joint < count; ++joint)
            skeleton.positions[joint] = tracks[joint].previous = measured[joint];
        return;
    }

    const Vote vote = voteOnBodyMotion(tracks, measured);
    for (int joint = 0; joint < count; ++joint) {
        Track& track = tracks[joint];
        cv::Point3f output = measured[joint];
        if (!hasDepth(measured[joint])) {
            // A lost joint is held at its last output. Recording it again makes the remembered
            // velocity zero, so the prediction stands still too.
            output = track.previous;
        } else if (hasDepth(track.older)) {
            updateGain(joint, track, measured[joint], vote);
            output = smooth(joint, track, measured[joint]);
        }
        // A joint with neither a measurement nor an earlier output leaves both the skeleton and
        // its track untouched.
        if (hasDepth(output)) {
            skeleton.positions[joint] = output;
            track.record(output);
        }
    }
}

ThresholdSkeletonFilter::Vote
ThresholdSkeletonFilter::voteOnBodyMotion(const std::vector<Track>& tracks, const Joints& measured)
{
    constexpr double NEAREST_VOTER_MM = 0.001;
    constexpr double COMPANION_DEGREES = 15;

    std::array<std::optional<cv::Point3f>, JOINT_COUNT> directions;
    for (const size_t joint : VOTERS) {
        if (joint >= measured.size() ||
            std::min(measured[joint].z, tracks[joint].previous.z) < NEAREST_VOTER_MM)
            continue;
        const cv::Point3f step = measured[joint] - tracks[joint].previous;
        // The added length keeps a zero step from dividing by zero; its direction is then the zero
        // vector.
        directions[joint] = step / (cv::norm(step) + NEGLIGIBLE_LENGTH);
    }

    Vote vote;
    for (const Joint joint : VOTERS) {
        int companions = 0;
        for (const Joint other : VOTERS) {
            if (other == joint || !directions[joint] || !directions[other])
                continue;
            const double degrees = acosDegrees(directions[joint]->dot(*directions[other]));
            companions += degrees < COMPANION_DEGREES;
            if (joint == NECK)
                vote.neckScore += agreementWithNeck(degrees);
        }
        vote.mostCompanions = std::max(vote.mostCompanions, companions);
    }
    return vote;
}

// Five voters moving within 15 degrees of one of them carry the upper-body joints together, even
// one that moves differently. The neck needs its own score: five in agreement and one against make
// 4, which beats 3.
bool ThresholdSkeletonFilter::Vote::carries(int joint) const
{
    constexpr double NECK_SCORE_TO_BEAT = 3;
    constexpr int COMPANIONS_NEEDED = 4;
    return joint == NECK ? neckScore > NECK_SCORE_TO_BEAT
                         : isUpperBodyJoint(joint) && mostCompanions >= COMPANIONS_NEEDED;
}

void ThresholdSkeletonFilter::updateGain(int joint, Track& track, const cv::Point3f& measured,
                                         const Vote& vote)
{
    constexpr float FULLY_FOLLOWED_MM = 25;

    const cv::Vec3f target = measured, previous = track.previous, older = track.older;
    for (int axis = 0; axis < 3; ++axis) {
        float& gain = track.gain[axis];
        // A displacement of 10 mm gives a gain of 0.4 and a step of 4 mm, so small jitter shrinks
        // most.
        if (vote.carries(joint))
            gain = std::min(std::abs(previous[axis] - target[axis]) / FULLY_FOLLOWED_MM, 1.0f);
        else
            gain =
                0.7f * adaptiveGain(joint, target[axis], previous[axis], older[axis]) + 0.3f * gain;
    }
}

cv::Point3f ThresholdSkeletonFilter::smooth(int joint, Track& track,
                                            const cv::Point3f& measured) const
{
    const cv::Point3f blended =
        track.previous + cv::Point3f(track.gain.mul(measured - track.previous));
    if (!isDamped(joint))
        return blended;

    // This is the mean of the last output step and the blended one. From older 0, previous 10 and
    // blended 16 it is 8, leading to 18.
    const cv::Point3f meanOfTwoSteps = 0.5f * (blended - track.older);
    // The newest entry is the last frame's change, because `record` runs after this. It weighs 1/3
    // and the mean step 2/3.
    if (joint == NECK && _smoothCameraJointVelocity && smoothVelocity(track.changes))
        return track.previous + 2.0f / 3 * (0.5f * track.changes.back() + meanOfTwoSteps);
    return track.previous + meanOfTwoSteps;
}

void ThresholdSkeletonFilter::Track::record(const cv::Point3f& output)
{
    if (changes.size() == REMEMBERED_CHANGES)
        changes.pop_front();
    // A joint that has only just appeared has not come all the way from the camera.
    changes.push_back(hasDepth(previous) ? output - previous : cv::Point3f());
    older = previous;
    previous = output;
}

} // namespace qel::skeletonization::skeletonizer
