/*
 * Labels surface points for training and decides which pixels count for which joint. `classOf`
 * starts from a filler class that depends on the bone alone, and replaces it if the point lies in
 * a joint's patch. The range checks rest on the order of the `Bone` and `Joint` enumerators, so
 * reordering those changes labels and votes.
 */
#include "sample/BodyParts.h"

namespace qel::sample {
namespace {

enum Filler : uint8_t {
    // Free for a filler, because the last of the 19 targets has no patch.
    LOWER_TRUNK = 19,
    UPPER_TRUNK,
    SHOULDER,
    UPPER_ARM,
    LOWER_ARM,
    UPPER_LEG,
    LOWER_LEG,
    // Side B repeats the five classes from `SHOULDER` on: 21 to 25 become 26 to 30, which leaves
    // 31 for the background.
    A_TO_B = LOWER_LEG + 1 - SHOULDER,
    BACKGROUND = LOWER_LEG + A_TO_B + 1
};
static_assert(BACKGROUND == CLASS_COUNT - 1);

uint8_t fillerOf(Bone bone)
{
    constexpr Filler OF_SIDE_A[] = {SHOULDER,  UPPER_ARM, LOWER_ARM, LOWER_ARM,
                                    UPPER_LEG, LOWER_LEG, LOWER_LEG};
    const auto after = [&](Bone first) { return static_cast<int>(bone) - static_cast<int>(first); };
    if (bone >= Bone::CLAVICLE_B)
        return OF_SIDE_A[after(Bone::CLAVICLE_B)] + A_TO_B;
    if (bone >= Bone::CLAVICLE_A)
        return OF_SIDE_A[after(Bone::CLAVICLE_A)];
    if (bone == Bone::NONE)
        return BACKGROUND;
    return bone >= Bone::CHEST ? UPPER_TRUNK : LOWER_TRUNK;
}

} // namespace

uint8_t classOf(const cv::Point3f& point, Bone bone, const scene::Joints& joints)
{
    uint8_t cls = fillerOf(bone);
    // Measured in patch radii, so 1 is a patch's edge. A point on `HAND_A` that is 60 mm from the
    // wrist and 40 mm from the hand has 0.6 and 0.4, and gets the hand's class, 17.
    double nearest = 1;
    for (size_t u = 0; u < TARGETS.size(); ++u) {
        const Target& target = TARGETS[u];
        if (target.patchRadius == 0 || (bone != target.bones[0] && bone != target.bones[1]))
            continue;
        const double distance = cv::norm(point - joints[target.joint]) / target.patchRadius;
        if (distance <= nearest) {
            nearest = distance;
            cls = u + 1;
        }
    }
    return cls;
}

bool mayVote(Bone bone, Joint joint)
{
    for (const scene::Side side : scene::SIDES) {
        if (joint >= onSide(side, Joint::ELBOW_A) && joint <= onSide(side, Joint::HAND_A))
            return bone >= onSide(side, Bone::UPPER_ARM_A) && bone <= onSide(side, Bone::HAND_A);
    }
    return bone != Bone::NONE;
}

float samplingDensity(Bone bone)
{
    switch (bone) {
    case Bone::FOREARM_A:
    case Bone::FOREARM_B:
    case Bone::HAND_A:
    case Bone::HAND_B:
        return 3;
    case Bone::UPPER_ARM_A:
    case Bone::UPPER_ARM_B:
        return 1.7f;
    default:
        return 1;
    }
}

} // namespace qel::sample
