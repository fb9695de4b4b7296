#pragma once

#include "vitruvian/VitruvianParts.h"

namespace qel::skeletonization::skeletonizer {

/// Poses a skinned body model on a user's depth pixels. A tree tells which point of the model's
/// surface each pixel shows, and the pose is the one that brings these pairs closest together.
class VitruvianManifold {
public:
    /// `parts` are loaded, and `converter` must outlive the manifold.
    VitruvianManifold(std::unique_ptr<VitruvianParts> parts,
                      const utils::ni::CoordConverter* converter, bool perUserMemory);

    /// Pixels of the normalised image from one observed point to the next; at least 1.
    void setStep(int step) { _step = step; }

    /// Poses `skeleton()`. False if no pixel matched the model, so that the pose means nothing.
    bool fit(const cv::Mat& depth, const cv::Mat& mask, int userId);
    /// The user's next fit starts from the prior's mean again.
    void forget(int userId) { _userPoses.erase(userId); }

    const VitruvianSkeleton& skeleton() const { return _parts->skeleton; }

private:
    void placeRootAtCentroid();
    Eigen::VectorXd* recallPose(int userId);
    Eigen::VectorXd minimize(Eigen::VectorXd* userPose);

    std::unique_ptr<VitruvianParts> _parts;
    bool _perUserMemory;
    int _step = 1;
    DepthMapMesh _observed;
    Eigen::VectorXd _start; ///< The prior's mean, with the root of the frame in hand.
    std::map<int, Eigen::VectorXd> _userPoses;
};

/// Loads `parts`, whose two loaders are set. On failure it writes the reason to the error stream
/// and gives null.
std::unique_ptr<VitruvianManifold> createVitruvianManifold(std::unique_ptr<VitruvianParts> parts,
                                                           const VitruvianSkeletonizerFiles& files);

} // namespace qel::skeletonization::skeletonizer
