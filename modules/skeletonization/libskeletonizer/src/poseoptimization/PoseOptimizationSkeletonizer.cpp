/*
 * Finds a user's joints by fitting that user's bone model to the vote clouds of the current frame.
 * `findJoints` hands the frame to the user's framework, then reads the bone tips back into the
 * joints shared by all users and into the user's record, with orientations and confidences. Models
 * persist per user, so a fit continues from the last one until a fresh record or `reset` starts it
 * anew. Confidence is built up over several frames but lost in one.
 */
#include "poseoptimization/PoseOptimizationSkeletonizer.h"

#include "poseoptimization/Points.h"

#include <algorithm>
#include <iostream>

namespace qel::skeletonization::skeletonizer {
namespace {

using poseoptimization::Bone;
using poseoptimization::JOINT_OF_BONE;

PoseOptimizationSkeletonizerParameters readParameters(const SkeletonizerParts& parts,
                                                      const std::string& configDir,
                                                      const utils::io::JsonNode& section,
                                                      int userCount)
{
    try {
        return {loadRegressionParameters(parts, configDir, section),
                PoseOptimizationSkeletonizer::buildFrameworks(configDir, section, userCount)};
    } catch (const std::ios_base::failure& unreadableStatistics) {
        // The message is printed and the same exception passed on; errors of other types leave
        // without being printed here.
        std::cout << unreadableStatistics.what() << std::endl;
        throw;
    }
}

} // namespace

PoseOptimizationSkeletonizer::PoseOptimizationSkeletonizer(
    const PoseOptimizationSkeletonizerParameters& parameters)
    : VotingSkeletonizer(parameters,
                         {"Error: _stat.size() == 0 ", "Error: _predictedPointsProvider is NULL"}),
      _users(parameters.users)
{}

PoseOptimizationSkeletonizer::PoseOptimizationSkeletonizer(const SkeletonizerParts& parts,
                                                           const std::string& configDir,
                                                           const utils::io::JsonNode& section,
                                                           int userCount)
    : PoseOptimizationSkeletonizer(readParameters(parts, configDir, section, userCount))
{}

PoseFrameworkMaps PoseOptimizationSkeletonizer::buildFrameworks(const std::string& directory,
                                                                const utils::io::JsonNode& section,
                                                                int slotCount)
{
    return {poseoptimization::FrameworkSettings::read(directory, section), slotCount};
}

void PoseOptimizationSkeletonizer::prepare(const cv::Mat&, const cv::Mat&, const UserPtr&)
{
    if (getSkeleton()->fresh)
        reset();
}

void PoseOptimizationSkeletonizer::reset()
{
    // Clears the shared joints even when there is no skeleton whose filter and framework could be
    // reset.
    _joints.assign(JOINT_COUNT, {});
    if (!getSkeleton())
        return;
    const int user = getSkeleton()->userId;
    if (_filter)
        _filter->reset(user);
    if (_users.has(user))
        _users.frameworks.at(user)->reset();
}

void PoseOptimizationSkeletonizer::findJoints()
{
    Skeleton& record = *getSkeleton();
    // They are shared by all users, so whatever this frame does not find must not be left in them.
    _joints.assign(JOINT_COUNT, {});
    // A user without a model ends up with no joints found, and the record keeps its confidences
    // and orientations.
    if (!_users.has(record.userId))
        return;

    poseoptimization::Skeleton& model = *_users.skeletons.at(record.userId);
    if (record.fresh)
        model.reset();

    const bool hasVotes = std::any_of(_clouds.begin(), _clouds.end(),
                                      [](const VoteCloud& cloud) { return !cloud.empty(); });
    // Without votes there is nothing to fit. `readJoints` still runs, so that the joints are
    // marked as lost, while the model keeps its last pose for orientations and height.
    if (hasVotes) {
        const auto& frame = _users.frameData.at(record.userId);
        fillFrameData(*frame);
        _users.frameworks.at(record.userId)->run(frame);
    }
    readJoints(model, hasVotes);
    record.height = model.getHeight();
}

// The frame is filled in place and not replaced, because the energy terms were built with a
// pointer to this very object.
void PoseOptimizationSkeletonizer::fillFrameData(poseoptimization::FrameData& frame) const
{
    frame.jointClouds = std::make_shared<poseoptimization::JointClouds>(&_clouds);
    frame.depth = _depth;
    frame.userMask = _userMask;
    frame.normalizedDepth = _normalizedDepth;
    frame.normalizedMask = _mask;
    frame.normalizer = _depthNormalizer;
    frame.coordConverter = _coordConverter;
}

void PoseOptimizationSkeletonizer::readJoints(const poseoptimization::Skeleton& model,
                                              bool isFitted)
{
    for (const Bone* bone : model.getInnerBones()) {
        const Bone& tip = bone->getTip();
        // Tips beyond the model's own bones have no entry in `JOINT_OF_BONE`, so they must be
        // skipped before the lookup.
        if (tip.getId() >= poseoptimization::MODEL_BONE_COUNT)
            continue;
        const StatisticsJoint joint = JOINT_OF_BONE[tip.getId()];
        // The origin stands for a joint that was not found, since `setJoint` tests for z above 0.
        // The orientation is written in either case.
        setJoint(isFitted ? poseoptimization::toPoint(tip.getPosition()) : cv::Point3f(), joint);
        getSkeleton()->orientations[RECORD_JOINT[joint]] = tip.getOrientation();
    }
}

void PoseOptimizationSkeletonizer::setJoint(const cv::Point3f& position, StatisticsJoint fitted)
{
    constexpr float FOUND = 0.75f;
    constexpr float LOST_BELOW = 0.1f;
    constexpr double LONGEST_DISPLACEMENT_MM = 150;

    Skeleton& record = *getSkeleton();
    const Joint joint = RECORD_JOINT[fitted];
    float& confidence = record.confidences[joint];
    uint8_t& framesFound = record.lowConfidenceFrames[joint];
    const bool isFound = position.z > 0;

    const cv::Point3f displacement = position - record.positions[joint];
    // Uses the confidence from before this frame's update. A joint that was lost has no meaningful
    // last position, and a jump of more than 150 mm is not taken as motion; both give a zero
    // displacement, yet the new position is still accepted.
    const bool isFollowed =
        isFound && confidence > 0 && cv::norm(displacement) <= LONGEST_DISPLACEMENT_MM;
    record.displacements[joint] = isFollowed ? displacement : cv::Point3f();

    if (isFound && confidence < LOST_BELOW) {
        // A joint that was lost has to be found several times in a row before it is believed.
        framesFound = std::min<int>(framesFound + 1, Skeleton::MAX_COUNTED_FRAMES);
        // Until the count is reached the confidence stays below 0.1, although the position is
        // already passed on. Once it is 0.75, the next frame takes the other branch, which clears
        // the count.
        if (framesFound == Skeleton::MAX_COUNTED_FRAMES)
            confidence = FOUND;
    } else {
        // One miss drops the confidence to 0 and restarts the count, so the frames found must be
        // consecutive.
        confidence = isFound ? FOUND : 0;
        framesFound = 0;
    }
    if (isFound)
        _joints[joint] = position;

    // Both collars share one fitted position. The second one's confidence skips the count and is
    // 0.75 from the first frame in which the joint is found.
    if (joint == COLLAR_A) {
        _joints[COLLAR_B] = _joints[COLLAR_A];
        record.confidences[COLLAR_B] = isFound ? FOUND : 0;
    }
}

} // namespace qel::skeletonization::skeletonizer
