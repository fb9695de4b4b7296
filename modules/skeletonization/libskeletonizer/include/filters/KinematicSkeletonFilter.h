#pragma once

#include "filters/AbstractSkeletonFilter.h"
#include "filters/KinematicBinds.h"
#include "filters/KinematicHeight.h"
#include "kinematics/Skeleton.h"

namespace qel::skeletonization::skeletonizer {

struct KinematicFilterParameters {
    utils::kinematics::Skeleton skeleton; ///< In its rest pose.
    KinematicBinds binds;                 ///< Checked against `skeleton`.
};

/// Scales a bone model to the user, poses it after the measured joints and reports the model's own.
/// A bone whose joint is lost keeps its angle. Only the joints of the `connects` binds are written.
class KinematicSkeletonFilter : public AbstractSkeletonFilter {
public:
    explicit KinematicSkeletonFilter(KinematicFilterParameters parameters);

    void filter(Skeleton& skeleton, const Joints& measured) override;
    void reset(int userId) override;

private:
    static constexpr size_t AVERAGED_FRAMES = 600;

    void updateHeight(int userId, const Joints& measured);
    void poseModel(const Joints& measured);

    utils::kinematics::Skeleton _model; ///< Serves all users in turn.
    KinematicBinds _binds;
    utils::kinematics::Skeleton::Pose _restPose;
    PerUser<utils::kinematics::Skeleton::Pose> _poses;
    UserHeightRepository _heights{AVERAGED_FRAMES};
};

} // namespace qel::skeletonization::skeletonizer
