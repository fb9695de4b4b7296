/*
 * Charges pairs of bones for coming closer than their radii allow. evaluate() walks through the
 * pairs, leaves out those that meet at a joint, and overlapCost() measures the rest between the
 * closest points of their segments. The slopes at these two points are equal and opposite, so
 * descending along them drives the bones apart.
 */
#include "poseoptimization/energy/IntersectionEnergyFunction.h"

#include "poseoptimization/energy/BoneGeometry.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

bool shareAJoint(const Bone& a, const Bone& b)
{
    // Parent and child meet at a joint, and siblings start from the same one; they would overlap
    // in every pose.
    return a.getParent() == &b || b.getParent() == &a || a.getParent() == b.getParent();
}

Segment segmentOf(const Bone& bone)
{
    return {toPoint(bone.getTip().getPosition()), toPoint(bone.getPosition())};
}

} // namespace

double IntersectionEnergyFunction::evaluate(double* gradient) const
{
    const std::vector<Bone*>& bones = _skeleton->getInnerBones();
    double value = 0;
    for (auto first = bones.begin(); first != bones.end(); ++first) {
        if ((*first)->getId() == ROOT)
            continue;
        // Starting after `first` visits each pair once, so no overlap is charged twice.
        for (auto second = first + 1; second != bones.end(); ++second) {
            if (!shareAJoint(**first, **second))
                value += overlapCost(**first, **second, gradient);
        }
    }
    return value;
}

double IntersectionEnergyFunction::overlapCost(const Bone& first, const Bone& second,
                                               double* gradient) const
{
    const auto [onFirst, onSecond] = closestPointsOfSegments(segmentOf(first), segmentOf(second));
    const auto distance = static_cast<float>(cv::norm(onFirst - onSecond));
    // Radii of 50 and 40 at a distance of 80 overlap by 10 and cost 100. Bones that just touch
    // cost nothing.
    const float overlap = first.getIntersectionRadius() + second.getIntersectionRadius() - distance;
    if (!(overlap > 0))
        return 0;

    // Bones that meet have no direction in which to part.
    if (gradient && distance > 0) {
        // The unit direction from the second bone to the first, times 2 * overlap, the derivative
        // of the square. The closest points can be treated as fixed to their bones, because
        // sliding them along the segments does not change the shortest distance to first order.
        const Eigen::Vector3d push = toVector(onFirst - onSecond) * (2.0 * overlap / distance);
        addPointSlope(first, toVector(onFirst), -push, gradient);
        addPointSlope(second, toVector(onSecond), push, gradient);
    }
    return overlap * overlap;
}

void IntersectionEnergyFunction::getValue(const double*, unsigned, double*)
{
    exitNotImplemented("IntersectionEnergyFunction::getValue not implemented");
}

void IntersectionEnergyFunction::getGradient(const double*, unsigned, double*)
{
    exitNotImplemented("IntersectionEnergyFunction::getGradient not implemented");
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
