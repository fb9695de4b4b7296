#pragma once

#include "poseoptimization/energy/EnergyTerm.h"
#include "poseoptimization/field/FieldPredictor.h"
#include "poseoptimization/field/VectorFieldFinder.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The field term, which pulls every joint to where the surface around it has moved since the
/// previous frame.
class FieldEnergyFunction final : public EnergyTerm {
public:
    using EnergyTerm::EnergyTerm;

    /// Refills the frame's `userPoints`, and finds the joints' targets.
    void setFrameData(const std::shared_ptr<FrameData>& frameData) override;
    void update(Skeleton& skeleton, const FrameData& frameData) override;
    void getValue(const double* x, unsigned n, double* value) override;
    void getGradient(const double* x, unsigned n, double* gradient) override;

    /// Refills `userPoints` from the frame's normalised images. A pixel without depth gives none.
    static void sampleUser(FrameData& frame);
    /// The pixels that `spacing` millimetres cover at the mean depth under the mask; at least 1.
    static int meanStep(const cv::Mat& depth, const cv::Mat& mask, float spacing,
                        float focalLength);
    /// (column, row, depth) of every `step`th column and row under the mask, depth 0 included.
    static Points samplePoints(const cv::Mat& depth, const cv::Mat& mask, int step);

private:
    static constexpr float PREDICTOR_RADIUS_MM = 70;

    double evaluate(double* gradient) const override;

    /// One for each inner bone of the model, or none while the model has not been placed.
    Points _targets;
    Points _previousPoints;
    std::unique_ptr<AbstractVectorFieldFinder> _fieldFinder =
        std::make_unique<ICPNanoflannVectorFieldFinder>();
    std::unique_ptr<AbstractFieldPredictor> _predictor =
        std::make_unique<ShiftToCentroidPredictor>(PREDICTOR_RADIUS_MM);
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
