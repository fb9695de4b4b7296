/*
 * Fits a jointed model of the body to the measured joints, so that bones keep steady lengths. Each
 * user has a copy of the template model, which carries its state from one call to the next. A call
 * regroups the joints by bone, lowers doubtful confidences, solves the limb chains, and then
 * corrects the spine, head, legs and arms. The result is written back to the skeleton, where the
 * last checks may still take confidence from the ankles before the quality is computed. Single
 * chains can also be solved on their own, using the same state.
 */
#include "filters/FABRIKFilter.h"

#include "filters/FABRIKCorrections.h"
#include "kinematics/Points.h"
#include "ni/CoordConverter.h"

#include <array>
#include <stdexcept>

namespace qel::skeletonization::skeletonizer {
namespace {

using namespace utils::kinematics;
using corrections::Bones;
using corrections::Points;

/// The joint that each bone stands for. The collar point is measured as collar A.
constexpr std::array<Joint, bone::COUNT> JOINT_OF_BONE{
    WAIST,      TORSO,   NECK,    HEAD,   SHOULDER_A, ELBOW_A,  WRIST_A,
    SHOULDER_B, ELBOW_B, WRIST_B, HIP_A,  KNEE_A,     ANKLE_A,  HIP_B,
    KNEE_B,     ANKLE_B, HAND_A,  HAND_B, COLLAR_A,   COLLAR_A, COLLAR_B};

/// How far the filter usually moves a well-measured joint, in millimetres.
struct UsualShift {
    Joint joint;
    double mean;
    double deviation;
};

// A deviation of 0 means that the joint must come back exactly as measured, as for the waist and
// the shoulders. The head may move up to 10.7941 + 3 * 8.83, about 37.3 mm. Hands and collars have
// no entry and do not count towards the quality.
constexpr UsualShift USUAL_SHIFTS[] = {
    {HEAD, 10.7941, 8.83},       {NECK, 14.7206, 12.0172},
    {TORSO, 6.4853, 5.0851},     {WAIST, 0, 0},
    {SHOULDER_A, 0, 0},          {ELBOW_A, 40.6875, 28.425},
    {WRIST_A, 8.5781, 8.9422},   {SHOULDER_B, 0, 0},
    {ELBOW_B, 46.8511, 26.5707}, {WRIST_B, 9.9582, 8.952},
    {HIP_A, 1.2789, 2.5095},     {KNEE_A, 18.6231, 16.7468},
    {ANKLE_A, 20.0422, 16.5001}, {HIP_B, 1.9919, 3.8946},
    {KNEE_B, 21.1021, 17.8133},  {ANKLE_B, 15.7128, 13.2004},
};

/// The entries of `values` at `indices`.
template <typename T, typename Indices>
std::vector<T> gather(const std::vector<T>& values, const Indices& indices)
{
    std::vector<T> result;
    result.reserve(indices.size());
    // The result follows the order of the indices, and an index may occur twice, as the joint of
    // collar A does. Each must be within the values.
    for (const int index : indices)
        result.push_back(values[index]);
    return result;
}

void distrustLegsInTorso(const Points& measured, const Bones& bones, Skeleton& record)
{
    for (const int id :
         corrections::findLegsInTorso(measured, utils::ni::truncate(record.height))) {
        record.confidences[JOINT_OF_BONE[id]] = 0;
        // An ankle hangs from its knee, so a knee inside the trunk discredits it too. Just
        // confidences change here; the measured positions stay.
        if (const int child = bones[id].getFirstChildId(); child >= 0)
            record.confidences[JOINT_OF_BONE[child]] = 0;
    }
}

void solveLimbs(FABRIKSkeleton& model, const Points& measured,
                const std::vector<float>& confidences)
{
    // The last chain is the spine, which is placed rather than solved.
    const size_t limbCount = model.chains.size() - 1;

    // The spine is not solved, but its bones must stand at this call's measurements before the
    // lengths and connections below are worked out.
    for (const bone::Id id : {bone::WAIST, bone::TORSO, bone::COLLAR, bone::NECK, bone::HEAD})
        model.bones[id].position = measured[id];
    for (size_t limb = 0; limb < limbCount; ++limb) {
        const int root = model.chains[limb].bones.front();
        model.bones[root].position = measured[root];
    }

    model.smoothLengths(measured, confidences);
    model.applyConnections();
    model.placeTorsoChildren();

    for (size_t limb = 0; limb < limbCount; ++limb) {
        const std::vector<int>& ids = model.chains[limb].bones;
        Points targets = gather(measured, ids);
        // The steps above may have moved the root from its measured position. The chain has to
        // start where the model now has it, or the limb would come away from the trunk.
        targets.front() = model.bones[ids.front()].position;
        // Solving starts from the chain's earlier pose. A chain without one is laid out from the
        // targets first, and confidences play no part in that.
        if (model.isChainPlaced(limb))
            model.solveChain(limb, targets, gather(confidences, ids));
        else
            model.placeChain(limb, targets);
    }
}

/// In the order of the ids, so that the two collars override the collar point.
void writeBack(const Bones& bones, Skeleton& record)
{
    constexpr double ORIENTED_CONFIDENCE = 0.1;

    for (const FABRIKBone& bone : bones) {
        const Joint joint = JOINT_OF_BONE[bone.id];
        record.positions[joint] = bone.position;
        record.boneLengths[joint] = bone.length;
        // A joint whose confidence was zeroed before this point gets the identity. The ankle
        // checks run later, so an ankle they reject keeps the orientation written here.
        record.orientations[joint] = record.confidences[joint] > ORIENTED_CONFIDENCE
                                         ? localToWorldMatrix(bone.orientation)
                                         : cv::Matx33f::eye();
    }
}

/// A shin that the solver has swung far from its measured direction is not to be believed.
void checkLowerLegs(Skeleton& record, const Joints& measured)
{
    constexpr double MOST_DEGREES = 45;

    for (const auto& [knee, ankle] : {std::pair(KNEE_A, ANKLE_A), std::pair(KNEE_B, ANKLE_B)}) {
        if (!isWithinDegrees(measured[ankle] - measured[knee],
                             record.positions[ankle] - record.positions[knee], MOST_DEGREES)) {
            // The knee stays filtered while the ankle returns to its measurement, so this shin
            // need not have the model's bone length.
            record.positions[ankle] = measured[ankle];
            record.confidences[ankle] = 0;
        }
    }
}

float computeQuality(const Skeleton& record, const Joints& measured)
{
    constexpr double NEAREST_JOINT_MM = 0.001;
    constexpr double ACCEPTED_DEVIATIONS = 3;

    float accepted = 0;
    for (const auto& [joint, mean, deviation] : USUAL_SHIFTS) {
        const cv::Point3f& filtered = record.positions[joint];
        // Each joint that passes all three tests adds 1. With 12 of the 16 joints accepted the
        // quality is 0.75.
        accepted +=
            record.confidences[joint] >= FABRIKSkeleton::CONFIDENT &&
            std::min(measured[joint].z, filtered.z) >= NEAREST_JOINT_MM &&
            std::abs(distance(measured[joint], filtered) - mean) <= ACCEPTED_DEVIATIONS * deviation;
    }
    return accepted / std::size(USUAL_SHIFTS);
}

} // namespace

FABRIKFilter::FABRIKFilter(const FABRIKSkeleton& model, bool palmsAlignment)
    : _palmsAlignment(palmsAlignment)
{
    // The corrections address bones by fixed human ids, so another kind of model must be refused
    // before it is used.
    if (!model.isHuman())
        throw std::invalid_argument("The FABRIK model is not that of a human body");
    model.copyTo(_model);
}

void FABRIKFilter::filter(Skeleton& skeleton, const Joints& measured)
{
    FABRIKSkeleton& model = getUserSkeleton(skeleton.userId);
    Bones& bones = model.bones;

    Points byBone = gather(measured, JOINT_OF_BONE);
    // Must come before the confidences are gathered for the solver, which would otherwise still
    // trust these legs. It also sees the hips as measured, and the height from before this call
    // updates it.
    distrustLegsInTorso(byBone, bones, skeleton);
    corrections::correctHips(byBone);
    solveLimbs(model, byBone, gather(skeleton.confidences, JOINT_OF_BONE));

    corrections::placeSpine(byBone, bones);
    corrections::orientTorso(bones);
    corrections::correctHead(bones, skeleton);
    corrections::orientLegs(bones);
    corrections::placeCollars(byBone, bones);
    if (_palmsAlignment)
        corrections::alignPalms(bones);
    corrections::orientArms(bones);

    // From here on the checks read the record, so it has to be filled first. The quality comes
    // last because it depends on the confidences they lower.
    writeBack(bones, skeleton);
    checkLowerLegs(skeleton, measured);
    corrections::checkAnklesNearWrists(bones, skeleton);
    skeleton.height = model.height();
    skeleton.quality = computeQuality(skeleton, measured);
}

std::vector<cv::Point3f> FABRIKFilter::filterPoints(const Skeleton& skeleton, unsigned chain,
                                                    const std::vector<cv::Point3f>& points)
{
    // An unknown chain or too few points returns the input unchanged, before a model is created
    // for the user.
    if (chain >= _model.chains.size() || points.size() < _model.chains[chain].bones.size())
        return points;

    FABRIKSkeleton& model = getUserSkeleton(skeleton.userId);
    const std::vector<int>& ids = model.chains[chain].bones;
    // The root is pinned to the first point, and the rest of the chain is solved from there. This
    // moves the same bones that filtering whole skeletons uses.
    model.bones[ids.front()].position = points.front();
    model.solveChainPoints(chain, points);

    std::vector<cv::Point3f> solved(points.size());
    for (size_t i = 0; i < ids.size(); ++i)
        solved[i] = model.bones[ids[i]].position;
    return solved;
}

void FABRIKFilter::reset(int userId)
{
    // A negative id drops all users, who then start from a fresh copy of the template. A known id
    // just has its state reset, and an unknown one is ignored.
    if (userId < 0)
        _users.clear();
    else if (const auto user = _users.find(userId); user != _users.end())
        user->second.resetState();
}

FABRIKSkeleton& FABRIKFilter::getUserSkeleton(int userId)
{
    // The new entry is empty until the template is copied into it, so this must happen before the
    // model is handed out.
    const auto [user, isNew] = _users.try_emplace(userId);
    if (isNew)
        _model.copyTo(user->second);
    return user->second;
}

} // namespace qel::skeletonization::skeletonizer
