/*
 * Fits a bone model to each user's measured joints, so that the positions written out keep the
 * model's limb proportions. One model serves all users: `filter` sets its bone lengths from the
 * user's height estimate, loads that user's saved pose, moves it towards the measurements and
 * saves it again. If the joint that places the whole model has no depth, the measurements pass
 * through and the saved pose stays as it was.
 */
#include "filters/KinematicSkeletonFilter.h"

#include "kinematics/Points.h"

namespace qel::skeletonization::skeletonizer {
namespace {

using namespace utils::kinematics;

void turnYXZ(Bone& bone, const KinematicBindYXZ& bind, const Joints& measured)
{
    // The joint pair decides the turn about y; the line from the bone to `jointXZ` decides the
    // lean about x and z.
    const cv::Point3f across = measured[bind.joint1Y] - measured[bind.joint2Y];
    const cv::Point3f along = (measured[bind.jointXZ] - bone.getGlobalPosition()) * bind.direction;
    // Without two usable directions the bone keeps the rotation it got from the saved pose.
    if (!hasDepth(measured[bind.joint1Y]) || !hasDepth(measured[bind.joint2Y]) ||
        !hasDepth(measured[bind.jointXZ]) || !hasDirection(across) || !hasDirection(along))
        return;

    // Both rotations undo the body's: `across` goes onto z, from where a quarter turn leads to x.
    const Eigen::AngleAxisf quarterTurn(CV_PI / 2, Eigen::Vector3f::UnitY());
    const Eigen::Vector3f turn = toEulerAngles(shortestArc(across, {0, 0, 1}) * quarterTurn);
    const Eigen::Vector3f lean = toEulerAngles(shortestArc(along, {0, 1, 0}));
    bone.setGlobalRotation(fromEulerAngles({lean.x(), turn.y(), lean.z()}).inverse() *
                           bone.getInverseRestRotation().inverse());
}

} // namespace

KinematicSkeletonFilter::KinematicSkeletonFilter(KinematicFilterParameters parameters)
    : _model(std::move(parameters.skeleton)),
      _binds(std::move(parameters.binds)),
      _restPose(_model.getPose())
{}

void KinematicSkeletonFilter::filter(Skeleton& skeleton, const Joints& measured)
{
    // Needed on each call: the lengths in the shared model may still be those of another user.
    updateHeight(skeleton.userId, measured);
    if (!hasDepth(measured[_binds.move.joint])) {
        for (const KinematicBind& bind : _binds.connects)
            skeleton.positions[bind.joint] = measured[bind.joint];
        return;
    }

    auto& pose = _poses.try_emplace(skeleton.userId, _restPose).first->second;
    _model.setPose(pose);
    poseModel(measured);
    pose = _model.getPose();
    for (const KinematicBind& bind : _binds.connects)
        skeleton.positions[bind.joint] = _model.getBone(bind.id)->getGlobalPosition();
}

void KinematicSkeletonFilter::reset(int userId)
{
    _heights.reset(userId);
    forget(_poses, userId);
}

void KinematicSkeletonFilter::updateHeight(int userId, const Joints& measured)
{
    HeightBodyPartLengthCalculator calculator;
    for (const KinematicLink& link : _binds.links)
        calculator.lengths[link.bodypart] = distance(measured[link.head], measured[link.tail]);

    const float height = _heights.add(userId, calculator.estimateHeight());
    for (const KinematicLink& link : _binds.links)
        _model.getBone(link.bone)->setChildrenLength(calculator.RATIOS[link.bodypart] * height);
}

void KinematicSkeletonFilter::poseModel(const Joints& measured)
{
    // The translation comes first, because `turnYXZ` measures the lean from the bone's global
    // position.
    _model.getBone(_binds.move.id)->setTranslation(measured[_binds.move.joint]);
    for (const KinematicBindYXZ& bind : _binds.rotatesYXZ)
        turnYXZ(*_model.getBone(bind.id), bind, measured);
    for (const auto& [id, joint] : _binds.rotates) {
        if (hasDepth(measured[joint]))
            _model.getBone(id)->pointTo(measured[joint]);
    }
    for (const auto& [id, joint] : _binds.rotatesIK) {
        if (hasDepth(measured[joint]))
            _model.getBone(id)->reachTo(measured[joint]);
    }
}

} // namespace qel::skeletonization::skeletonizer
