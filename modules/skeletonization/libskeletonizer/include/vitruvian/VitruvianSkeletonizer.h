#pragma once

#include "skeletonizer/BasicSkeletonizer.h"

namespace qel::skeletonization::skeletonizer {

class VitruvianManifold;

/// Reads a user's joints off a body model that is fitted to their pixels. It finds no collars,
/// hands, fingertips or feet.
class VitruvianSkeletonizer final : public AbstractSkeletonizer {
public:
    /// `scale` is in samples per pixel. The manifold brings its own normaliser.
    VitruvianSkeletonizer(double scale, std::unique_ptr<VitruvianManifold> manifold,
                          const SkeletonizerParts& parts);
    ~VitruvianSkeletonizer() override;

    void process(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) override;
    void reset() override {}
    void prepare(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) override;

private:
    void readJoints(Skeleton& skeleton);
    void project(Skeleton& skeleton) const;

    std::unique_ptr<VitruvianManifold> _manifold;
    SkeletonizerParts _parts;
    Joints _joints; ///< As measured.
};

} // namespace qel::skeletonization::skeletonizer
