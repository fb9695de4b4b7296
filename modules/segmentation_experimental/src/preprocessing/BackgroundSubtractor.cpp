#include "preprocessing/BackgroundSubtractor.h"

#include "CpuMeasurement.h"
#include "tracking/TrackingInfo.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iostream>

namespace qel::segmentation_experimental {
namespace {

using Mode = BackgroundSettings::Mode;

/// A picture's depths below this are no measurements.
constexpr int MIN_PICTURE_DEPTH = 100;
/// The calibration starts from a background this far away.
constexpr float CALIBRATION_START = 10000;

/// `depth` with its readings below `smallest` replaced by the farthest; empty if all are below.
cv::Mat1f withHolesFarAway(const cv::Mat& depth, int smallest)
{
    cv::Mat1f filled;
    depth.convertTo(filled, CV_32F);
    cv::patchNaNs(filled);
    double farthest = 0;
    cv::minMaxLoc(filled, nullptr, &farthest);
    if (farthest < smallest)
        return {};
    return filled.setTo(farthest, filled < smallest);
}

cv::Mat readImage(const std::string& path)
{
    // OpenCV has a warning of its own for a missing file, and throws on some damaged ones.
    try {
        return std::ifstream(path) ? cv::imread(path, cv::IMREAD_UNCHANGED) : cv::Mat();
    } catch (const cv::Exception&) {
        return {};
    }
}

cv::Mat1f readPicture(const std::string& path)
{
    const cv::Mat picture = readImage(path);
    cv::Mat1f model;
    if (!picture.empty() && picture.channels() == 1 && picture.elemSize() >= sizeof(uint16_t))
        model = withHolesFarAway(picture, MIN_PICTURE_DEPTH);
    if (model.empty()) {
        std::cerr << "Background picture \"" << path
                  << "\" is not a readable one-channel 16-bit depth map; no background is removed"
                  << std::endl;
    }
    return model;
}

template <typename T>
cv::Mat_<T> resized(const cv::Mat_<T>& image, cv::Size size)
{
    if (image.size() == size)
        return image;
    cv::Mat_<T> result;
    cv::resize(image, result, size, 0, 0, cv::INTER_NEAREST);
    return result;
}

bool matchesModel(float depth, float mean, float variance, int confidence)
{
    constexpr int TRUSTED_ABOVE = 5;
    constexpr float DEVIATIONS = 5;
    constexpr float MIN_TOLERANCE = 200;

    return confidence > TRUSTED_ABOVE &&
           std::abs(depth - mean) < std::max(DEVIATIONS * std::sqrt(variance), MIN_TOLERANCE);
}

/// The dynamic model at one pixel.
struct PixelModel {
    static constexpr float INITIAL_VARIANCE = 10000;
    static constexpr float DEVIATIONS = 2;
    static constexpr float MIN_TOLERANCE = 100;
    static constexpr double LEARNING_RATE = 0.1;
    static constexpr int MAX_CONFIDENCE = 20;

    void restart(float depth)
    {
        mean = depth;
        variance = INITIAL_VARIANCE;
        confidence = 1;
    }

    void learn(float depth)
    {
        const float tolerance = std::max(DEVIATIONS * std::sqrt(variance), MIN_TOLERANCE);
        if (confidence > 0 && std::abs(depth - mean) < tolerance) {
            mean = static_cast<float>((1 - LEARNING_RATE) * mean + LEARNING_RATE * depth);
            const float error = depth - mean;
            variance = static_cast<float>((1 - LEARNING_RATE) * variance +
                                          LEARNING_RATE * (error * error));
            confidence += confidence < MAX_CONFIDENCE;
        } else if (--confidence <= 0) {
            restart(depth);
        }
    }

    float& mean;
    float& variance;
    int8_t& confidence;
};

/// Whether a user seen at `depth` shows that the model's `mean` is not the room's: it lies in front
/// of the user, or it may be the user, learnt while they stood there unrecognised.
bool disprovesModel(const User* user, float depth, float mean)
{
    constexpr float BEHIND_MODEL = 100;
    constexpr float ON_MODEL = 20;

    if (depth > mean + BEHIND_MODEL)
        return true;
    return user && (user->prevPixelCount == 0 ||
                    (user->singleSegment && std::abs(depth - mean) < ON_MODEL));
}

} // namespace

BackgroundSubtractor::BackgroundSubtractor(const BackgroundSettings& settings) : _settings(settings)
{
    if (settings.mode == Mode::StaticMemory)
        _mean = readPicture(settings.picturePath);
}

void BackgroundSubtractor::subtract(SegmentsInfo& info) const
{
    measureAsSegmentation();
    const cv::Mat1w& depth = info.workingDepth;
    info.backgroundMask.create(depth.size());
    info.backgroundMask = 0;
    if (_mean.size() != depth.size())
        return;
    info.backgroundModel = _mean;
    if (_settings.mode != Mode::Dynamic)
        return;

    for (int row = 0; row < depth.rows; ++row) {
        for (int col = 0; col < depth.cols; ++col) {
            info.backgroundMask(row, col) = matchesModel(
                depth(row, col), _mean(row, col), _variance(row, col), _confidence(row, col));
        }
    }
}

void BackgroundSubtractor::update(SegmentsInfo& info, const TrackingInfo& tracking)
{
    measureAsSegmentation();
    if (_settings.mode == Mode::Dynamic) {
        learn(info.workingDepth, tracking);
        return;
    }

    if (!_mean.empty())
        _mean = resized(_mean, info.workingDepth.size());
    if (_settings.mode == Mode::StaticFirstFrame &&
        _calibrationFrames < _settings.calibrationFrames) {
        calibrate(info.workingDepth);
        info.backgroundFrames = _calibrationFrames;
    }
}

void BackgroundSubtractor::calibrate(const cv::Mat1w& depth)
{
    const cv::Mat1f frame = withHolesFarAway(depth, 1);
    // A blank frame would put the whole background at depth 0 for good.
    if (frame.empty())
        return;
    if (_mean.empty())
        _mean = cv::Mat1f(depth.size(), CALIBRATION_START);
    _mean = cv::min(cv::Mat(_mean), cv::Mat(frame));
    ++_calibrationFrames;
}

void BackgroundSubtractor::learn(const cv::Mat1w& depth, const TrackingInfo& tracking)
{
    if (_mean.size() != depth.size()) {
        _mean = cv::Mat1f(depth.size(), 0.f);
        _variance = cv::Mat1f(depth.size(), 0.f);
        _confidence = cv::Mat_<int8_t>(depth.size(), 0);
    }

    const cv::Mat1w labels = resized(tracking.labels, depth.size());
    for (int row = 0; row < depth.rows; ++row) {
        // The unmeasured pixels to the right of a user are their shadow and say nothing of the
        // room.
        bool inShadow = false;
        for (int col = 0; col < depth.cols; ++col) {
            PixelModel model{_mean(row, col), _variance(row, col), _confidence(row, col)};
            const float reading = depth(row, col);
            if (const int userId = labels(row, col)) {
                if (disprovesModel(tracking.user(userId), reading, model.mean))
                    model.restart(0);
                inShadow = true;
            } else if (reading != 0 || !inShadow) {
                model.learn(reading);
                inShadow = false;
            }
        }
    }
}

} // namespace qel::segmentation_experimental
