/*
 * Spreads a displacement field, known only at the source points, to points nearby. applyPredictor
 * asks the given predictor for each point in turn, and ShiftToCentroidPredictor answers from the
 * source points that pointsWithinRadius finds by a plain scan. Where nothing usable is near, a
 * point keeps its place.
 */
#include "poseoptimization/field/FieldPredictor.h"

#include <cmath>

namespace qel::skeletonization::skeletonizer::poseoptimization {

cv::Point3f ShiftToCentroidPredictor::predict(const cv::Point3f& point, const Points& source,
                                              const Points&, const Points& field) const
{
    constexpr double FALLOFF_MM = 30;
    constexpr double LONGEST_JUMP_MM = 600;

    if (field.empty())
        return point;

    cv::Point3f sum;
    float weightSum = 0;
    // `field` is read at the indices of `source`, so it must be as long. A neighbour at 30 mm
    // weighs exp(-1), about 0.37, and one at 60 mm exp(-4), about 0.02.
    for (const size_t index : pointsWithinRadius(point, source, _radius)) {
        const auto weight = static_cast<float>(
            std::exp(-squaredNorm(point - source[index]) / (FALLOFF_MM * FALLOFF_MM)));
        sum += (source[index] + field[index]) * weight;
        weightSum += weight;
    }
    // Catches an empty neighbourhood, which would otherwise divide by zero below.
    if (weightSum == 0)
        return point;
    const cv::Point3f centroid = sum * (1.0 / weightSum);
    return cv::norm(centroid - point) <= LONGEST_JUMP_MM ? centroid : point;
}

Points applyPredictor(const AbstractFieldPredictor& predictor, const Points& points,
                      const Points& source, const Points& target, const Points& field)
{
    Points predicted;
    predicted.reserve(points.size());
    for (const cv::Point3f& point : points)
        predicted.push_back(predictor.predict(point, source, target, field));
    return predicted;
}

std::vector<size_t> pointsWithinRadius(const cv::Point3f& centre, const Points& points,
                                       double radius)
{
    std::vector<size_t> indices;
    for (size_t index = 0; index < points.size(); ++index) {
        if (cv::norm(centre - points[index]) < radius)
            indices.push_back(index);
    }
    return indices;
}

float gaussianVarianceForWeight(float squaredDistance, float loss)
{
    // Solves exp(-d / (2 * variance)) = 1 - loss for the variance: a loss of 0.5 at a squared
    // distance of 100 gives 100 / (2 * 0.693), about 72. `loss` must lie strictly between 0 and 1.
    return -squaredDistance / (2 * std::log(1 - loss));
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
