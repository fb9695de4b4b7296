/*
 * Estimates from two successive surface samples where the joints should now be, and charges the
 * squared distance to those targets. setFrameData() does the estimating once per frame: it takes
 * over the last frame's points, samples the new ones and turns the field between them into
 * targets. evaluate() then compares the tips of the inner bones with the targets, in the same
 * order.
 */
#include "poseoptimization/energy/FieldEnergyFunction.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer::poseoptimization {

void FieldEnergyFunction::setFrameData(const std::shared_ptr<FrameData>& frameData)
{
    _frameData = frameData;

    Points jointPositions;
    // Joint positions are collected in the order of the inner bones, which evaluate() relies on to
    // match targets by index. Without positions no targets come out, and the term costs nothing.
    if (_skeleton->getBone(ROOT)->getOffset().z() > 0) {
        for (const Bone* bone : _skeleton->getInnerBones())
            jointPositions.push_back(toPoint(bone->getTip().getPosition()));
    } else {
        // The model has been reset, so the points that the frame still holds are another user's.
        frameData->userPoints.clear();
    }

    // The frame still holds the last sample at this point, so the swap must come before
    // sampleUser() overwrites it. The frame receives the older buffer, which is then cleared and
    // refilled.
    _previousPoints.swap(frameData->userPoints);
    sampleUser(*frameData);
    const Points& points = frameData->userPoints;
    const Points field = _fieldFinder->find(_previousPoints, points);
    _targets = applyPredictor(*_predictor, jointPositions, _previousPoints, points, field);
}

void FieldEnergyFunction::update(Skeleton&, const FrameData&)
{
    // These bones are locked anew with each update, as the locks do not outlast a reset of the
    // bounds by another term.
    lockBones({ROOT, PALM_B, SKULL, HEAD_END, LOWER_SPINE, PELVIS_A, THIGH_A, SHIN_A, LEG_END_A,
               PELVIS_B, THIGH_B});
}

double FieldEnergyFunction::evaluate(double* gradient) const
{
    double value = 0;
    for (size_t index = 0; index < _targets.size(); ++index) {
        const Bone& bone = *_skeleton->getInnerBones()[index];
        const cv::Point3f miss = toPoint(bone.getTip().getPosition()) - _targets[index];
        // Not halved, unlike the cost of the votes: a miss of 3 mm costs 9 and has a slope of 6.
        value += squaredNorm(miss);
        if (gradient)
            addJointSlope(bone, 2 * toVector(miss), gradient);
    }
    return value;
}

void FieldEnergyFunction::getValue(const double*, unsigned, double*)
{
    exitNotImplemented("FieldEnergyFunction::getValue not implemented");
}

void FieldEnergyFunction::getGradient(const double*, unsigned, double*)
{
    exitNotImplemented("EnergyFunction::getGradient not implemented");
}

// Sampling the user's surface.

void FieldEnergyFunction::sampleUser(FrameData& frame)
{
    constexpr float SPACING_MM = 40;
    constexpr float NEAREST_MM = 1;
    constexpr float FARTHEST_MM = std::numeric_limits<uint16_t>::max();

    const cv::Mat& depth = frame.normalizedDepth;
    const cv::Mat& mask = frame.normalizedMask;
    const int step = meanStep(depth, mask, SPACING_MM, utils::ni::REFERENCE_FOCAL_LENGTH);

    // Cleared before the early return, so that an empty image leaves no points of an earlier frame
    // behind.
    frame.userPoints.clear();
    if (depth.empty())
        return;
    // What a pixel without depth became. Brought back, it would be a point at the camera or, once
    // the normalised depth has wrapped around, one tens of metres behind the user.
    const auto noDepth =
        static_cast<uint16_t>(utils::ni::truncate(frame.normalizer->normalizePoint({}).z));
    for (const cv::Point3f& sample : samplePoints(depth, mask, step)) {
        if (sample.z == noDepth)
            continue;
        const cv::Point3f projective = frame.normalizer->denormalizePoint(sample);
        // The range is checked on the depth brought back to the camera's scale, not on the
        // normalised one; the upper bound itself is excluded.
        if (projective.z >= NEAREST_MM && projective.z < FARTHEST_MM)
            frame.userPoints.push_back(frame.coordConverter->projectiveToRealWorld(projective));
    }
}

int FieldEnergyFunction::meanStep(const cv::Mat& depth, const cv::Mat& mask, float spacing,
                                  float focalLength)
{
    const auto meanDepth = static_cast<float>(depth.empty() ? 0 : cv::mean(depth, mask)[0]);
    // Without any depth there is nothing to divide by. A step as long as the larger side leaves
    // the pixel at (0, 0) as the one candidate, and the 1 covers an empty image.
    if (meanDepth < std::numeric_limits<float>::epsilon())
        return std::max({depth.rows, depth.cols, 1});
    // A focal length of 500, a spacing of 40 and a mean depth of 2000 give a step of 10. The lower
    // limit of 1 matters because samplePoints() would never finish with a step of 0.
    return std::max(1, utils::ni::truncate(focalLength * spacing / meanDepth));
}

Points FieldEnergyFunction::samplePoints(const cv::Mat& depth, const cv::Mat& mask, int step)
{
    Points samples;
    for (int row = 0; row < depth.rows; row += step) {
        for (int col = 0; col < depth.cols; col += step) {
            // The access is typed, so the mask must hold 8-bit and the depth 16-bit values, and
            // the mask must cover the depth image.
            if (mask.at<uint8_t>(row, col))
                samples.emplace_back(col, row, depth.at<uint16_t>(row, col));
        }
    }
    return samples;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
