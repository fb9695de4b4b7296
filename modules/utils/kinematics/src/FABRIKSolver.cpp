/*
 * Bends a chain of joints in place so that its end reaches a target while the first joint stays
 * put and the segments keep their lengths. The constructor takes these lengths from the joints'
 * current positions, and the three solve methods differ in when they lay the chain out straight,
 * when they iterate and when they do both. Measured positions steer the result, since many bends
 * can reach the same target.
 */
#include "kinematics/FABRIKSolver.h"

#include "kinematics/Points.h"

#include <cassert>
#include <numeric>

namespace qel::utils::kinematics {

FABRIKSolver::FABRIKSolver(const std::vector<FABRIKBone*>& bones,
                           const std::vector<cv::Point3f>& measured, int maxIterCount,
                           int stopIterCount)
    : _bones(bones), _measured(measured), _maxIterCount(maxIterCount), _stopIterCount(stopIterCount)
{
    assert(bones.size() >= 2 && measured.size() >= bones.size());
    _lengths.resize(bones.size() - 1);
    for (size_t i = 0; i < _lengths.size(); ++i)
        _lengths[i] = distance(joint(i), joint(i + 1));
}

void FABRIKSolver::solve(const cv::Point3f& target)
{
    if (distance(joint(0), target) > totalLength())
        stretchToTarget(target);
    iterate(target, Pull::INNER_JOINTS);
}

void FABRIKSolver::solvePointing(const cv::Point3f& target)
{
    constexpr double STRAIGHT_REACH = 0.98;
    constexpr double OVERLONG_MEASUREMENT = 1.1;

    float measuredLength = 0;
    for (size_t i = 0; i < _lengths.size(); ++i)
        measuredLength += distance(_measured[i], _measured[i + 1]);

    // Either test alone is enough: a chain of 600 mm is stretched for a target beyond 588 mm, or
    // if the measurements add up to more than 660 mm.
    if (distance(joint(0), target) > STRAIGHT_REACH * totalLength() ||
        measuredLength > OVERLONG_MEASUREMENT * totalLength())
        stretchToTarget(target);
    else
        iterate(target, Pull::INNER_JOINTS);
}

void FABRIKSolver::solveWithBoneLengths(const cv::Point3f& target)
{
    constexpr double STRAIGHT_REACH = 0.85;

    for (size_t i = 0; i < _lengths.size(); ++i)
        _lengths[i] = _bones[i]->length;
    if (distance(joint(0), target) > STRAIGHT_REACH * totalLength())
        stretchToTarget(target);
    iterate(target, Pull::ALL_JOINTS);
}

void FABRIKSolver::stretchToTarget(const cv::Point3f& target)
{
    constexpr float MEASURED_SHARE = 0.15f;

    for (size_t i = 0; i < _lengths.size(); ++i) {
        cv::Point3f& next = joint(i + 1);
        next = placeAtDistance(joint(i), target, _lengths[i]);
        // The last joint stays aimed exactly at the target. The others give up a little of that
        // direction for the measurement, and the second placement restores the length that the
        // blend has changed.
        if (i + 1 < _lengths.size()) {
            next += MEASURED_SHARE * (_measured[i + 1] - next);
            next = placeAtDistance(joint(i), next, _lengths[i]);
        }
    }
}

void FABRIKSolver::iterate(const cv::Point3f& target, Pull pull)
{
    constexpr float TOLERANCE_MM = 1;

    const size_t last = _lengths.size();
    for (int iteration = 0;
         iteration < _maxIterCount && distance(joint(last), target) > TOLERANCE_MM; ++iteration) {
        const auto aim = [&](size_t i) {
            // Measurements pull only during the first _stopIterCount iterations. After that each
            // joint aims at its own last position, which lets the chain settle on the target.
            const bool pulled =
                iteration < _stopIterCount && (i < last || pull == Pull::ALL_JOINTS);
            return pulled ? _measured[i] : joint(i);
        };
        // The backward pass leaves out the first joint, which the forward pass would only put back.
        joint(last) = target;
        for (size_t i = last - 1; i > 0; --i)
            joint(i) = placeAtDistance(joint(i + 1), aim(i), _lengths[i]);
        // Working outwards from the fixed first joint, this pass restores all lengths, so whatever
        // error remains shows up as a gap between the end joint and the target.
        for (size_t i = 1; i <= last; ++i)
            joint(i) = placeAtDistance(joint(i - 1), aim(i), _lengths[i - 1]);
    }
}

float FABRIKSolver::totalLength() const
{
    return std::accumulate(_lengths.begin(), _lengths.end(), 0.0f);
}

} // namespace qel::utils::kinematics
