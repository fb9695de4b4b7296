/*
 * Charges the model for user points that its cylinders do not cover. A new frame brings new
 * samples of the user, and the E step only locks bones. No match is stored: evaluate builds the
 * cylinders from the present pose and pairs points with bones afresh on each call, so the nearest
 * bone may change within an M step.
 */
#include "poseoptimization/energy/DepthConsistencyEnergyFunction.h"

#include "poseoptimization/energy/BoneGeometry.h"
#include "poseoptimization/energy/FieldEnergyFunction.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

void DepthConsistencyEnergyFunction::setFrameData(const std::shared_ptr<FrameData>& frameData)
{
    _frameData = frameData;
    FieldEnergyFunction::sampleUser(*frameData);
}

void DepthConsistencyEnergyFunction::update(Skeleton&, const FrameData&)
{
    lockBones({ROOT, PALM_B, ARM_END_B, UPPER_SPINE, SKULL, HEAD_END, LOWER_SPINE, PELVIS_A, SHIN_A,
               LEG_END_A, PELVIS_B});
}

double DepthConsistencyEnergyFunction::evaluate(double* gradient) const
{
    const BoneGeometry geometry(*_skeleton);
    double value = 0;
    for (const cv::Point3f& point : _frameData->userPoints) {
        const BoneGeometry::NearestBone nearest = geometry.nearestBone(point);
        // Covered points cost nothing and exert no pull. The null test must come first, as a model
        // without cylinders yields no bone.
        if (!nearest.bone || nearest.squaredDistance < BoneGeometry::INSIDE)
            continue;
        value += nearest.squaredDistance;
        // That the closest point slides over the cylinder changes the distance only in second
        // order.
        if (gradient) {
            // The slope of the squared distance by the closest point: a point 3 outside the
            // surface costs 9 and gives a slope of length 6.
            addPointSlope(*nearest.bone, toVector(nearest.point),
                          2 * toVector(nearest.point - point), gradient);
        }
    }
    return value;
}

void DepthConsistencyEnergyFunction::getValue(const double*, unsigned, double*)
{
    exitNotImplemented("DepthConsistencyEnergyFunction::getValue not implemented");
}

void DepthConsistencyEnergyFunction::getGradient(const double*, unsigned, double*)
{
    exitNotImplemented("DepthConsistencyEnergyFunction::getGradient not implemented");
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
