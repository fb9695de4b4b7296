#include "vitruvian/VitruvianManifold.h"

#include "vitruvian/LbfgsOptimizer.h"

#include <iostream>

namespace qel::skeletonization::skeletonizer {

VitruvianManifold::VitruvianManifold(std::unique_ptr<VitruvianParts> parts,
                                     const utils::ni::CoordConverter* converter, bool perUserMemory)
    : _parts(std::move(parts)),
      _perUserMemory(perUserMemory),
      _observed(converter, &_parts->normalizer),
      _start(_parts->prior.mean)
{}

bool VitruvianManifold::fit(const cv::Mat& depth, const cv::Mat& mask, int userId)
{
    VitruvianParts& parts = *_parts;
    _observed.build(depth, mask, {&*parts.forest, &parts.codes, &parts.normalizer}, _step);
    placeRootAtCentroid();

    VitruvianMatchTable& matches = parts.matchTable;
    matches.match(_observed);
    parts.energy.setData(parts.mesh.subMesh(matches), _observed.subMesh(matches.observedIndices));

    const Eigen::VectorXd pose = minimize(recallPose(userId));
    parts.skeleton.setTransform(pose.data(), static_cast<int>(pose.size()));
    return !matches.modelIndices.empty();
}

void VitruvianManifold::placeRootAtCentroid()
{
    Eigen::Vector3d centroid = Eigen::Vector3d::Zero();
    for (const MeshVertex& vertex : _observed.vertices)
        centroid += vertex.position;
    centroid /= std::max<double>(_observed.vertices.size(), 1);

    _start[pose_vector::SCALE] = 1;
    _start.segment<3>(pose_vector::POSITION) = centroid;
    _start.segment<4>(pose_vector::rotationIndex(ROOT_BONE)) << 1, 0, 0, 0;
    _parts->skeleton.setTransform(_start.data(), static_cast<int>(_start.size()));
}

/// The user's last rotations with this frame's scale and position; null if none are kept for them.
Eigen::VectorXd* VitruvianManifold::recallPose(int userId)
{
    constexpr int LAST_REMEMBERED_ID = 24;
    constexpr int PLACEMENT_SIZE = pose_vector::rotationIndex(ROOT_BONE);

    if (!_perUserMemory || userId < 0 || userId > LAST_REMEMBERED_ID)
        return nullptr;
    Eigen::VectorXd& pose = _userPoses.try_emplace(userId, _start).first->second;
    pose.head<PLACEMENT_SIZE>() = _start.head<PLACEMENT_SIZE>();
    return &pose;
}

/// Runs from `userPose`, which only a run that converges replaces, or else from the start vector.
Eigen::VectorXd VitruvianManifold::minimize(Eigen::VectorXd* userPose)
{
    // The run ends once the gradient is shorter than this share of the pose vector.
    constexpr double EPSILON = 0.1;

    LbfgsOptimizer optimizer(_parts->energy);
    optimizer.parameters.epsilon = EPSILON;
    const Eigen::VectorXd& start = userPose ? *userPose : _start;
    Eigen::VectorXd result(start.size());
    optimizer.optimize(start.data(), result.data());

    // The status alone does not tell: liblbfgs takes a NaN gradient for a short one.
    if (!result.allFinite() || (userPose && optimizer.status != LBFGS_SUCCESS))
        return start;
    if (userPose)
        *userPose = result;
    return result;
}

std::unique_ptr<VitruvianManifold> createVitruvianManifold(std::unique_ptr<VitruvianParts> parts,
                                                           const VitruvianSkeletonizerFiles& files)
{
    try {
        parts->load(files);
        return std::make_unique<VitruvianManifold>(std::move(parts), files.coordConverter,
                                                   files.perUserMemory);
    } catch (const std::exception& error) {
        std::cerr << "ERROR: " << error.what() << std::endl;
        return nullptr;
    }
}

} // namespace qel::skeletonization::skeletonizer
