/*
 * Judges votes by their distance from where the limbs and joints were in the previous skeleton.
 * The constructor derives segments for forearms and shins, a ball each for head and neck, and
 * possibly an expected neck; the queries only measure against these. The values are copied, so a
 * changed skeleton needs a new object.
 */
#include "voting/PreviousPose.h"

namespace qel::skeletonization::skeletonizer {
namespace {

/// A point nearer than this to a limb's axis may well belong to that limb.
constexpr float LIMB_REACH_MM = 120;

/// A forearm or a shin, long enough to take in its two joints and the hand or the foot.
LimbSegment lowerLimb(const Skeleton& skeleton, Joint upper, Joint lower)
{
    // A forearm of 240 mm is prolonged by 60 mm above the elbow and 120 mm below the wrist, to 420
    // mm in all.
    return {skeleton.positions[upper], skeleton.positions[lower], 0.25f, 0.5f};
}

// The limb claims a point only if it is within reach, the rival is clearly out of reach, and the
// limb's own line is the nearer one.
bool belongsTo(const cv::Point3f& point, const LimbSegment& limb, float reach,
               const LimbSegment& rival)
{
    const LimbSegment::Distances own = limb.distancesOf(point);
    // The negated form also turns away a distance that is not a number. For an all-zero skeleton
    // both segments shrink to the origin, so a pixel at depth 2000 ends here.
    if (!(own.toSegment < reach))
        return false;
    const LimbSegment::Distances other = rival.distancesOf(point);
    // Where the limbs are close together nothing is decided: a point 80 mm from the limb and 100
    // mm from its rival is not claimed.
    return other.toSegment > LIMB_REACH_MM && own.toLine < other.toLine;
}

/// The previous neck, carried along with the torso. One that has strayed from the line through head
/// and torso is blended back onto that line.
cv::Point3f expectedNeck(const Skeleton& skeleton)
{
    constexpr double HEAD_TO_NECK_SHARE = 10.0 / 38;
    constexpr double ON_THE_LINE_MM = 60;
    constexpr double ASTRAY_MM = 80;
    constexpr double AGAINST_ZERO = 0.0001;

    const Joints& measured = skeleton.rawPositions;
    const cv::Point3d toHead = measured[HEAD] - measured[TORSO];
    const cv::Point3d toNeck = measured[NECK] - measured[TORSO];
    const double spine = cv::norm(toHead), neck = cv::norm(toNeck);

    // With 570 mm between head and torso, the neck is put 150 mm from the head. The small constant
    // keeps the division defined when the two coincide.
    const double share = spine * HEAD_TO_NECK_SHARE / (spine + AGAINST_ZERO);
    const cv::Point3f onTheLine = measured[HEAD] - cv::Point3f(share * toHead);

    const double cosine = toHead.dot(toNeck) / (spine * neck + AGAINST_ZERO);
    // Rounding can push the cosine slightly past 1, and the square root of a negative number would
    // spoil the neck.
    const double offTheLine = neck * std::sqrt(std::max(0.0, 1 - cosine * cosine));
    // Up to 60 mm off the line the previous neck is kept, at 70 mm the two are mixed half and
    // half, and from 80 mm on only the point on the line counts.
    const double astray =
        std::clamp((offTheLine - ON_THE_LINE_MM) / (ASTRAY_MM - ON_THE_LINE_MM), 0.0, 1.0);
    return astray * onTheLine + (1 - astray) * skeleton.positions[NECK] +
           skeleton.displacements[TORSO];
}

} // namespace

PreviousPose::Surroundings::Surroundings(const Skeleton& skeleton, Joint joint, Joint neighbour)
    : center(skeleton.positions[joint] + skeleton.displacements[joint])
{
    constexpr double RADIUS_PER_BONE = 1.5;
    constexpr double SMALLEST_RADIUS_MM = 130;
    const double bone = cv::norm(skeleton.positions[joint] - skeleton.positions[neighbour]);
    // A bone of 100 mm gives a radius of 150 mm; one of 80 mm would give 120 mm and is raised to
    // 130 mm.
    radius = static_cast<float>(std::max(RADIUS_PER_BONE * bone, SMALLEST_RADIUS_MM));
}

PreviousPose::PreviousPose(const Skeleton& skeleton)
    : _forearmA(lowerLimb(skeleton, ELBOW_A, WRIST_A)),
      _forearmB(lowerLimb(skeleton, ELBOW_B, WRIST_B)),
      _shinA(lowerLimb(skeleton, KNEE_A, ANKLE_A)),
      _shinB(lowerLimb(skeleton, KNEE_B, ANKLE_B)),
      _head(skeleton, HEAD, NECK),
      _neck(skeleton, NECK, COLLAR_A)
{
    constexpr float TRUSTED_NECK = 0.5f;
    // At a confidence of exactly 0.5 or less there is no expected neck, and the votes meant for it
    // are not diverted.
    if (skeleton.confidences[NECK] > TRUSTED_NECK)
        _neckSubstitute = expectedNeck(skeleton);
}

// The limb of the other side is passed first and the joint's own as its rival. Hands are tested
// with the forearms, which reach past the wrist. The default covers joints that are never refused.
bool PreviousPose::isOnOppositeLimb(const cv::Point3f& pixel, int joint) const
{
    constexpr float ELBOW_REACH_MM = 150;
    constexpr float REACH_MM = 100;

    switch (joint) {
    case STAT_ELBOW_A:
        return belongsTo(pixel, _forearmB, ELBOW_REACH_MM, _forearmA);
    case STAT_ELBOW_B:
        return belongsTo(pixel, _forearmA, ELBOW_REACH_MM, _forearmB);
    case STAT_WRIST_A:
    case STAT_HAND_A:
        return belongsTo(pixel, _forearmB, REACH_MM, _forearmA);
    case STAT_WRIST_B:
    case STAT_HAND_B:
        return belongsTo(pixel, _forearmA, REACH_MM, _forearmB);
    case STAT_ANKLE_A:
        return belongsTo(pixel, _shinB, REACH_MM, _shinA);
    case STAT_ANKLE_B:
        return belongsTo(pixel, _shinA, REACH_MM, _shinB);
    default:
        return false;
    }
}

bool PreviousPose::isOnForearm(const cv::Point3f& vote, StatisticsJoint wrist) const
{
    const bool isSideA = wrist == STAT_WRIST_A;
    const LimbSegment::Distances own = (isSideA ? _forearmA : _forearmB).distancesOf(vote);
    const LimbSegment::Distances other = (isSideA ? _forearmB : _forearmA).distancesOf(vote);
    // Unlike belongsTo(), this needs no distance from the other arm: a vote 50 mm from one forearm
    // and 70 mm from the other goes to the one with the nearer line. On a tie neither gets it.
    return own.toSegment < LIMB_REACH_MM && own.toLine < other.toLine;
}

} // namespace qel::skeletonization::skeletonizer
