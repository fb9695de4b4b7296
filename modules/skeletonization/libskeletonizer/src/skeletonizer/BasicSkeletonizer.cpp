/*
 * Takes one depth frame from raw pixels to a finished skeleton. Each step of process leaves its
 * result in a member that the next one reads: normalised depth and mask, then a coarse image of
 * body-part classes, then joints, which the filter carries into the skeleton. The normalizer,
 * filter, orientation finder and converter may be null, which skips their work, while the
 * classifier and joint finder are required. The skeleton's fresh flag links frames: prepare drops
 * old state when it is set, and finish clears it.
 */
#include "skeletonizer/BasicSkeletonizer.h"

#include "normalization/Sampling.h"

#include <opencv2/imgproc.hpp>

#include <cassert>

namespace qel::skeletonization::skeletonizer {

using utils::normalization::PROBE_BORDER;

BasicSkeletonizer::BasicSkeletonizer(const SkeletonizerParts& parts,
                                     AbstractPixelClassifier* classifier,
                                     AbstractJointFinder* jointFinder)
    : _classifier(classifier),
      _filter(parts.filter),
      _jointFinder(jointFinder),
      _normalizer(parts.normalizer),
      _orientationFinder(parts.orientationFinder),
      _coordConverter(parts.coordConverter),
      _joints(JOINT_COUNT)
{}

void BasicSkeletonizer::process(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user)
{
    prepare(depth, userMask, user);
    // These assignments share pixels with the caller's images and copy none.
    _depth = depth;
    _userMask = _mask = userMask;
    _user = user;

    normalize();
    classifyPixels();
    findJoints();
    filterJoints();
    finish();
}

void BasicSkeletonizer::prepare(const cv::Mat&, const cv::Mat&, const UserPtr&)
{
    if (!getSkeleton()->fresh)
        return;
    // A fresh skeleton must not inherit joints or filter history from whoever was tracked before.
    _joints.assign(JOINT_COUNT, {});
    if (_filter)
        _filter->reset(getSkeleton()->userId);
}

void BasicSkeletonizer::normalize()
{
    if (_normalizer)
        _normalizer->normalize(_depth, _mask, _normalizedDepth, _mask, nullptr, {}, 0);
}

void BasicSkeletonizer::classifyPixels()
{
    assert(_classifier);
    cv::Mat padded;
    utils::normalization::padForProbes(_normalizedDepth, padded);

    const int step = utils::normalization::truncatedStep(_scale);
    const auto samplesAlong = [&](int pixels) {
        // The second term is the number of samples the loop below takes: 10 pixels at step 3 reach
        // x = 9, index 3, and need 4 cells. The first covers the resized depth in findJoints,
        // where the size is rounded and not cut, hence the + 1.
        return std::max(static_cast<int>(pixels * _scale) + 1, (pixels + step - 1) / step);
    };
    _classes = cv::Mat::zeros(samplesAlong(_normalizedDepth.rows),
                              samplesAlong(_normalizedDepth.cols), CV_8U);

    for (int y = 0; y < _normalizedDepth.rows; y += step) {
        for (int x = 0; x < _normalizedDepth.cols; x += step) {
            if (!_mask.at<uint8_t>(y, x))
                continue;
            // The padding moves each pixel by PROBE_BORDER, which lets probes beside the image
            // edge stay inside the buffer.
            const auto label =
                static_cast<int>(_classifier->classify(padded, x + PROBE_BORDER, y + PROBE_BORDER));
            // A label of -1 would be stored as 255, so it becomes 0, the value that pixels off the
            // mask have.
            _classes.at<uint8_t>(y / step, x / step) = label == -1 ? 0 : label;
        }
    }
}

void BasicSkeletonizer::findJoints()
{
    assert(_jointFinder);
    // cv::resize throws on an empty image, so an empty frame ends here with default joints.
    if (_normalizedDepth.empty()) {
        _joints.assign(JOINT_COUNT, {});
        return;
    }
    cv::Mat sampledDepth;
    cv::resize(_normalizedDepth, sampledDepth, {}, _scale, _scale, cv::INTER_LINEAR);
    _joints.clear();
    _jointFinder->find(_classes, sampledDepth, _joints);
}

void BasicSkeletonizer::filterJoints()
{
    if (_filter)
        _filter->filter(*getSkeleton(), _joints);
}

void BasicSkeletonizer::finish()
{
    constexpr double NEAREST_JOINT_MM = 0.001;

    Skeleton& skeleton = *getSkeleton();
    // Runs before the loop below sets any confidence to 0.
    if (_orientationFinder)
        _orientationFinder->find(&skeleton);

    for (size_t joint = 0; _coordConverter && joint < skeleton.positions.size(); ++joint) {
        cv::Point3f projective;
        // A joint at or behind the camera cannot be projected; it keeps a zero projection and
        // loses its confidence.
        if (skeleton.positions[joint].z > NEAREST_JOINT_MM)
            projective = _coordConverter->realWorldToProjective(skeleton.positions[joint]);
        else
            skeleton.confidences[joint] = 0;

        const cv::Size2f frame = _coordConverter->frame();
        skeleton.projectivePositions[joint] = projective;
        skeleton.normalizedPositions[joint] = {projective.x / frame.width,
                                               projective.y / frame.height, projective.z};
    }
    skeleton.fresh = false;
}

} // namespace qel::skeletonization::skeletonizer
