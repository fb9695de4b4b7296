#pragma once

#include "poseoptimization/Points.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// Carries a point along with a displacement field that is known only at other points.
class AbstractFieldPredictor {
public:
    virtual ~AbstractFieldPredictor() = default;

    /// `field` leads from each point of `source` towards `target`, or is empty.
    virtual cv::Point3f predict(const cv::Point3f& point, const Points& source,
                                const Points& target, const Points& field) const = 0;
};

/// Moves a point to the centroid of where its neighbours go, the nearest weighing most. A point
/// without neighbours stays.
class ShiftToCentroidPredictor final : public AbstractFieldPredictor {
public:
    /// Neighbours lie within `radius` millimetres.
    explicit ShiftToCentroidPredictor(float radius) : _radius(radius) {}

    cv::Point3f predict(const cv::Point3f& point, const Points& source, const Points& target,
                        const Points& field) const override;

private:
    float _radius;
};

/// The prediction for each of `points`.
Points applyPredictor(const AbstractFieldPredictor& predictor, const Points& points,
                      const Points& source, const Points& target, const Points& field);

/// The indices, in order, of those `points` that are nearer to `centre` than `radius`.
std::vector<size_t> pointsWithinRadius(const cv::Point3f& centre, const Points& points,
                                       double radius);

/// The variance of the Gaussian that has lost the share `loss` of its peak at `squaredDistance`.
float gaussianVarianceForWeight(float squaredDistance, float loss);

} // namespace qel::skeletonization::skeletonizer::poseoptimization
