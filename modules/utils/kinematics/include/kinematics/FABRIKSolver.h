#pragma once

#include "kinematics/FABRIKBone.h"

#include <vector>

namespace qel::utils::kinematics {

/// Forward and backward reaching inverse kinematics (Aristidou and Lasenby, 2011) on one chain of
/// joints, with a pull towards the joints' measured positions. The first joint never moves.
class FABRIKSolver {
public:
    /// `bones` (two or more, root first) and `measured` (at least as many) must outlive the solver.
    /// The pull acts during the first `stopIterCount` of at most `maxIterCount` iterations.
    FABRIKSolver(const std::vector<FABRIKBone*>& bones, const std::vector<cv::Point3f>& measured,
                 int maxIterCount, int stopIterCount);

    /// Takes the chain's end to `target`, keeping the present distances between its joints.
    void solve(const cv::Point3f& target);
    /// For an arm that points at the camera, whose hidden joints are measured badly: one that is
    /// anywhere near straight is laid out straight.
    void solvePointing(const cv::Point3f& target);
    /// With the bones' own lengths, and with the measurements pulling at the last joint too.
    void solveWithBoneLengths(const cv::Point3f& target);

private:
    enum class Pull { INNER_JOINTS, ALL_JOINTS };

    void stretchToTarget(const cv::Point3f& target);
    void iterate(const cv::Point3f& target, Pull pull);

    cv::Point3f& joint(size_t index) { return _bones[index]->position; }
    float totalLength() const;

    const std::vector<FABRIKBone*>& _bones;
    const std::vector<cv::Point3f>& _measured;
    int _maxIterCount;
    int _stopIterCount;
    std::vector<float> _lengths; ///< Of the segment that starts at each joint but the last.
};

} // namespace qel::utils::kinematics
