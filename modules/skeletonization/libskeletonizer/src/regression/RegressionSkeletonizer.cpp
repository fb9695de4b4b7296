#include "regression/RegressionSkeletonizer.h"

#include "kinematics/Points.h"
#include "poseoptimization/PoseOptimizationSkeletonizer.h"
#include "regression/JointTuning.h"
#include "voting/LimbSegment.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer {
namespace {

using utils::kinematics::distance;
using utils::kinematics::hasDepth;

constexpr float CONFIDENT = 0.75f;
/// A joint with less confidence than this is lost.
constexpr double LEAST_CONFIDENCE = 0.1;

/// The torso sets the pace of the body, and wrists and hands outrun any filter; so the motion of
/// these is taken between measurements and not from the filtered position.
bool movesUnfiltered(Joint joint)
{
    return joint == TORSO || joint == WRIST_A || joint == WRIST_B || joint == HAND_A ||
           joint == HAND_B;
}

/// Such an arm hid its own shoulder in the previous frame.
bool pointsAtCamera(const Skeleton& skeleton, Joint shoulder, Joint hand)
{
    constexpr double POINTING_DEGREES = 20;
    const Joints& joints = skeleton.rawPositions;
    return hasDepth(joints[hand]) &&
           utils::kinematics::isWithinDegrees(joints[hand] - joints[shoulder], -joints[shoulder],
                                              POINTING_DEGREES);
}

/// Whether `point` lies on a forearm, or a little beyond its wrist.
bool liesAlongForearm(const cv::Point3f& point, const cv::Point3f& elbow, const cv::Point3f& wrist)
{
    constexpr float REACH_PER_LENGTH = 0.3f;
    const LimbSegment forearm(elbow, wrist, 0, REACH_PER_LENGTH);
    return forearm.distancesOf(point).toSegment < REACH_PER_LENGTH * distance(elbow, wrist);
}

using poseoptimization::JOINT_OF_BONE;

/// Whether a model's bone of this id stands for a joint. A model may hold further bones, which
/// are left to the fit.
bool isJointBone(const poseoptimization::Skeleton& model, int64_t id)
{
    return id >= 0 && id < poseoptimization::MODEL_BONE_COUNT &&
           id < static_cast<int64_t>(model.getBoneCount());
}

/// One vote for each joint that the filter passed on with confidence, where the model looks for
/// it; the other clouds stay empty.
void takeTrustedJoints(const Skeleton& record, VoteClouds& joints)
{
    constexpr float TRUSTED = 0.5f;
    joints.assign(VOTED_JOINT_COUNT, {});
    for (int voted = 0; voted < VOTED_JOINT_COUNT; ++voted) {
        const Joint joint = RECORD_JOINT[voted];
        if (record.confidences[joint] > TRUSTED)
            joints[voted].push_back({record.positions[joint], record.confidences[joint]});
    }
}

/// Gives the model the user's bone lengths wherever both ends are known, and puts its root on the
/// torso, so that the fit only has to turn the bones.
void startFromJoints(const VoteClouds& joints, poseoptimization::Skeleton& model)
{
    const auto known = [&](int64_t id) {
        return isJointBone(model, id) && !joints[JOINT_OF_BONE[id]].empty();
    };
    const auto pointOf = [&](int64_t id) { return joints[JOINT_OF_BONE[id]].front().point; };

    for (size_t index = 1; index < model.getBoneCount(); ++index) {
        const poseoptimization::Bone& bone = *model.getBone(index);
        if (bone.getChildCount() == 0)
            continue;
        const int64_t start = bone.getId(), end = bone.getChild(0)->getId();
        if (known(start) && known(end))
            model.getBone(start)->setLength(cv::norm(pointOf(end) - pointOf(start)));
    }
    if (known(poseoptimization::ROOT)) {
        const cv::Point3f torso = pointOf(poseoptimization::ROOT);
        model.getBone(poseoptimization::ROOT)->setOffset(torso.x, torso.y, torso.z);
    }
    model.updateTransforms();
}

/// Each joint turns with the bone that leaves it towards the limb's end.
void takeOrientations(const poseoptimization::Skeleton& model, Skeleton& record)
{
    for (size_t index = 0; index < model.getBoneCount(); ++index) {
        const poseoptimization::Bone& bone = *model.getBone(index);
        const int64_t tip = bone.getChildCount() > 0 ? bone.getChild(0)->getId() : -1;
        if (isJointBone(model, tip))
            record.orientations[RECORD_JOINT[JOINT_OF_BONE[tip]]] =
                model.getBone(tip)->getOrientation();
    }
    // The collars and the waist, where several bones meet, turn with the shoulders and the spine.
    record.orientations[COLLAR_A] = model.getBone(poseoptimization::CLAVICLE_A)->getOrientation();
    record.orientations[COLLAR_B] = model.getBone(poseoptimization::CLAVICLE_B)->getOrientation();
    record.orientations[WAIST] = model.getBone(poseoptimization::LOWER_SPINE)->getOrientation();
}

} // namespace

RegressionSkeletonizer::RegressionSkeletonizer(const RegressionParameters& parameters)
    : VotingSkeletonizer(
          parameters, {"Error: stat_.size() == 0 ", "Error: predicted_points_provider_ is NULL"}),
      _cubicFinder(1, 100),
      _meanShiftCubicFinder({1, 100, 400}),
      _energyOptimizer(_meanShiftCubicFinder, _filter)
{
    _meanShiftCubicFinder.cubicFinder = &_cubicFinder;
}

RegressionSkeletonizer::RegressionSkeletonizer(const RegressionParameters& parameters,
                                               const std::string& directory,
                                               const utils::io::JsonNode& section)
    : RegressionSkeletonizer(parameters)
{
    _poseFrameworks = PoseOptimizationSkeletonizer::buildFrameworks(
        directory, section.child("PoseOptimization"), POSED_USERS);
}

void RegressionSkeletonizer::reset()
{
    _joints.assign(JOINT_COUNT, {});
    _histories.clear();
}

void RegressionSkeletonizer::prepare(const cv::Mat& depth, const cv::Mat& userMask,
                                     const UserPtr& user)
{
    VotingSkeletonizer::prepare(depth, userMask, user);
    if (getSkeleton()->fresh)
        _histories.erase(getSkeleton()->userId);
}

void RegressionSkeletonizer::findJoints()
{
    Skeleton& skeleton = *getSkeleton();
    _joints.assign(JOINT_COUNT, {});
    skeleton.jointFlags[WRIST_A] = skeleton.jointFlags[WRIST_B] = 0;
    if (_pointsCount == 0)
        return loseAllJoints();

    History& history = _histories[skeleton.userId];
    const VotedJoints predicted = predictJoints(history);
    findTrunk(predicted);
    findLimbs(history, predicted);
    skeleton.rawPositions = _joints;
    flagCrossedWrists();
}

/// Without a pixel, any support would count as enough, and each joint follow its own prediction.
void RegressionSkeletonizer::loseAllJoints()
{
    Skeleton& skeleton = *getSkeleton();
    skeleton.rawPositions.assign(JOINT_COUNT, {});
    skeleton.displacements.assign(JOINT_COUNT, {});
    skeleton.confidences.assign(JOINT_COUNT, 0);
}

/// Also notes in `history` where the joints that can be predicted were.
VotedJoints RegressionSkeletonizer::predictJoints(History& history) const
{
    constexpr double PREDICTABLE_CONFIDENCE = 0.7;

    const Skeleton& skeleton = *getSkeleton();
    VotedJoints predicted{};
    for (int voted = 0; voted < VOTED_JOINT_COUNT; ++voted) {
        const Joint joint = RECORD_JOINT[voted];
        if (skeleton.confidences[joint] > PREDICTABLE_CONFIDENCE) {
            history.previousJoints[voted] = skeleton.positions[joint];
            predicted[voted] = skeleton.positions[joint] + skeleton.displacements[joint];
        }
    }
    return predicted;
}

void RegressionSkeletonizer::findTrunk(const VotedJoints& predicted)
{
    for (const StatisticsJoint joint :
         {STAT_HEAD, STAT_NECK, STAT_TORSO, STAT_WAIST, STAT_COLLAR}) {
        VoteCloud& cloud = _clouds[joint];
        if (cloud.empty()) {
            getSkeleton()->confidences[RECORD_JOINT[joint]] = 0;
            continue;
        }
        const JointTuning& tuning = JOINT_TUNING[joint];
        _meanShiftCubicFinder.settings = {1, tuning.bandwidth, tuning.cutoff};
        const utils::clusterization::Cluster mode =
            _meanShiftCubicFinder.find(cloud, searchStart(predicted[joint], cloud), 0).front();
        setJoint(mode.center, mode.pointsCount, joint);
    }
}

void RegressionSkeletonizer::findLimbs(History& history, const VotedJoints& predicted)
{
    const UserImage image(_mask, _normalizedFullDepth, *_coordConverter, *_depthNormalizer);
    updateChainLengths(history);
    addMirroredShoulderVotes(predicted, image);

    const RegressionEnergyOptimizer::Evidence evidence{*getSkeleton(), image, _clouds,
                                                       history.previousJoints, predicted};
    for (const LimbChain& chain : history.chains) {
        const std::vector<ChainCandidate> found = _energyOptimizer.findChain(chain, evidence);
        for (int k = 0; k < chain.size; ++k)
            setJoint(found[k].position, found[k].count, chain.joints[k]);
    }
}

void RegressionSkeletonizer::updateChainLengths(History& history) const
{
    for (LimbChain& chain : history.chains) {
        for (int k = 0; k + 1 < chain.size; ++k) {
            const cv::Point3f& upper = history.previousJoints[chain.joints[k]];
            const cv::Point3f& lower = history.previousJoints[chain.joints[k + 1]];
            const float known = getSkeleton()->boneLengths[RECORD_JOINT[chain.joints[k]]];
            const float length = known > 0 ? known : distance(upper, lower);
            if (hasDepth(upper) && hasDepth(lower) && length > 0)
                chain.lengths[k] = length;
        }
    }
}

/// Each shoulder votes for the other, half a turn about the spine, which holds a hidden one in
/// place.
void RegressionSkeletonizer::addMirroredShoulderVotes(const VotedJoints& predicted,
                                                      const UserImage& image)
{
    constexpr float MIRRORED_WEIGHT = 30;

    const Skeleton& skeleton = *getSkeleton();
    const cv::Point3f neck = _joints[NECK], spine = _joints[TORSO] - neck;
    if (std::min(skeleton.confidences[NECK], skeleton.confidences[TORSO]) < LEAST_CONFIDENCE ||
        !utils::kinematics::hasDirection(spine))
        return;
    const cv::Point3f axis = utils::kinematics::unit(spine);

    const auto mirror = [&](StatisticsJoint source, StatisticsJoint target, Joint targetHand) {
        if (!hasDepth(predicted[source]))
            return;
        const cv::Point3f offset = predicted[source] - neck;
        const cv::Point3f mirrored = neck + 2 * axis.dot(offset) * axis - offset;
        if (image.isOnSilhouette(mirrored) ||
            pointsAtCamera(skeleton, RECORD_JOINT[target], targetHand))
            _clouds[target].push_back({mirrored, MIRRORED_WEIGHT});
    };
    mirror(STAT_SHOULDER_A, STAT_SHOULDER_B, HAND_B);
    mirror(STAT_SHOULDER_B, STAT_SHOULDER_A, HAND_A);
}

/// When the votes of both wrists together draw them to one place, a forearm that the other arm's
/// elbow lies on may have borrowed that arm's wrist.
void RegressionSkeletonizer::flagCrossedWrists()
{
    constexpr double WRIST_REACH_MM = 200;
    constexpr float SAME_PLACE_MM = 15;
    constexpr float ELBOW_RADIUS_MM = 150;

    VoteCloud& wrists = _clouds[STAT_WRIST_A];
    wrists.insert(wrists.end(), _clouds[STAT_WRIST_B].begin(), _clouds[STAT_WRIST_B].end());
    _meanShiftCubicFinder.settings = {1, WRIST_REACH_MM, WRIST_REACH_MM};
    const cv::Point3f modeA = _meanShiftCubicFinder.find(wrists, _joints[WRIST_A], 0)[0].center;
    const cv::Point3f modeB = _meanShiftCubicFinder.find(wrists, _joints[WRIST_B], 0)[0].center;
    if (distance(modeA, modeB) >= SAME_PLACE_MM)
        return;

    _cubicFinder.clustersCount = 1;
    _cubicFinder.radius = ELBOW_RADIUS_MM;
    const cv::Point3f elbowA = _cubicFinder.search(_clouds[STAT_ELBOW_A])[0].center;
    const cv::Point3f elbowB = _cubicFinder.search(_clouds[STAT_ELBOW_B])[0].center;
    std::vector<uint8_t>& flags = getSkeleton()->jointFlags;
    flags[WRIST_A] = liesAlongForearm(elbowB, _joints[ELBOW_A], _joints[WRIST_A]);
    flags[WRIST_B] = liesAlongForearm(elbowA, _joints[ELBOW_B], _joints[WRIST_B]);
}

void RegressionSkeletonizer::filterJoints()
{
    VotingSkeletonizer::filterJoints();
    fitPose();
}

/// The model knows how a body bends, so its bones give orientations even where a limb's joints
/// alone do not; its positions are not taken.
void RegressionSkeletonizer::fitPose()
{
    Skeleton& record = *getSkeleton();
    const int slot = record.userId - 1;
    if (!_poseFrameworks.has(slot))
        return;
    poseoptimization::Skeleton& model = *_poseFrameworks.skeletons.at(slot);
    if (record.fresh)
        model.reset();

    takeTrustedJoints(record, _poseClouds);
    startFromJoints(_poseClouds, model);
    const std::shared_ptr<poseoptimization::FrameData>& frame = _poseFrameworks.frameData.at(slot);
    frame->jointClouds = std::make_shared<poseoptimization::JointClouds>(&_poseClouds);
    ++frame->frameCounter;
    _poseFrameworks.frameworks.at(slot)->run(frame);
    takeOrientations(model, record);
}

void RegressionSkeletonizer::setJoint(const cv::Point3f& position, int count, StatisticsJoint voted)
{
    // Shares of the expected votes. Between the two, a joint keeps the confidence that it has.
    constexpr float WEAK_SUPPORT = 0.05f;
    constexpr float STRONG_SUPPORT = 0.35f;

    Skeleton& skeleton = *getSkeleton();
    const Joint joint = RECORD_JOINT[voted];
    const float before = skeleton.confidences[joint];

    const bool found = hasDepth(position);
    const Joints& last = movesUnfiltered(joint) ? skeleton.rawPositions : skeleton.positions;
    skeleton.displacements[joint] = found && before > 0 ? position - last[joint] : cv::Point3f();
    if (found)
        _joints[joint] = position;

    const float expected = static_cast<float>(_pointsCount) * JOINT_TUNING[voted].voteShare;
    const int votesPerTree = count / _treeCount;
    const bool isWeak = !found || votesPerTree < static_cast<int>(expected * WEAK_SUPPORT);
    const bool isStrong = found && votesPerTree > static_cast<int>(expected * STRONG_SUPPORT);
    const float earned = isStrong ? CONFIDENT : isWeak ? 0 : before;

    // A lost joint is believed again only after a run of strong frames.
    const bool isReturning = isStrong && before < LEAST_CONFIDENCE;
    uint8_t& run = skeleton.lowConfidenceFrames[joint];
    run = isReturning ? std::min<int>(run + 1, Skeleton::MAX_COUNTED_FRAMES) : 0;
    if (!isReturning || run == Skeleton::MAX_COUNTED_FRAMES)
        skeleton.confidences[joint] = earned;

    if (joint == COLLAR_A) {
        skeleton.positions[COLLAR_B] = _joints[COLLAR_B] = _joints[COLLAR_A];
        skeleton.confidences[COLLAR_B] = earned;
    }
}

} // namespace qel::skeletonization::skeletonizer
