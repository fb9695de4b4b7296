#pragma once

#include "ni/CoordConverter.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace qel::utils::normalization {

/// Makes a user look as if they stood at a fixed distance in front of a fixed camera.
class AbstractDepthMapNormalizer {
public:
    virtual ~AbstractDepthMapNormalizer() = default;

    /// Crops and scales `depth` (CV_16U, millimetres) and `mask` (non-zero on the user).
    ///
    /// The crop is `userBox`, in fractions of the image; with `userDepth` 0 the user is found from
    /// the mask instead. `normalizedDepth` is 0 off the user, while `normalizedFullDepth`, which
    /// may be null, keeps the surroundings. All outputs are empty if there is no user to speak of.
    /// They are always new images, so they may alias the inputs.
    virtual void normalize(const cv::Mat& depth, const cv::Mat& mask, cv::Mat& normalizedDepth,
                           cv::Mat& normalizedMask, cv::Mat* normalizedFullDepth,
                           const cv::Rect2f& userBox, uint16_t userDepth) = 0;

    /// From the reference frame (column, row, depth) into the image of the last `normalize`.
    virtual cv::Point3f normalizePoint(const cv::Point3f& point) const = 0;
    /// The way back. Both are meaningless after a `normalize` that found no user.
    virtual cv::Point3f denormalizePoint(const cv::Point3f& point) const = 0;
};

/// One object serves all users in turn; its results describe the last of them.
class DepthMapNormalizer final : public AbstractDepthMapNormalizer {
public:
    /// The value at which the user's own depth lies in the normalised image.
    static constexpr uint16_t depthOffset = 4096;
    static constexpr int referenceWidth = ni::REFERENCE_WIDTH;
    static constexpr int referenceHeight = ni::REFERENCE_HEIGHT;

    /// `focalLength` is the camera's, in pixels of the reference frame.
    explicit DepthMapNormalizer(float focalLength) : focalLength(focalLength) {}

    void normalize(const cv::Mat& depth, const cv::Mat& mask, cv::Mat& normalizedDepth,
                   cv::Mat& normalizedMask, cv::Mat* normalizedFullDepth, const cv::Rect2f& userBox,
                   uint16_t userDepth) override;

    cv::Point3f normalizePoint(const cv::Point3f& point) const override
    {
        return {(point.x - depthRect.x) * scaleX, (point.y - depthRect.y) * scaleY,
                static_cast<float>(point.z * depthScale - userDepth + depthOffset)};
    }

    cv::Point3f denormalizePoint(const cv::Point3f& point) const override
    {
        return {point.x / scaleX + depthRect.x, point.y / scaleY + depthRect.y,
                static_cast<float>((point.z - depthOffset + userDepth) * inverseDepthScale)};
    }

    /// Enlarges the user by `scale` in all three dimensions, to even out body heights.
    void setDepthScale(double scale)
    {
        depthScale = scale;
        inverseDepthScale = 1 / scale;
    }

    // Settings.
    float referenceDepth = 4000; ///< Millimetres at which a user keeps their size in the image.
    float focalLength;
    double depthScale = 1;
    double inverseDepthScale = 1;

    // Results of the last `normalize`; 0 if it found no user.
    cv::Rect depthRect; ///< The crop, in pixels of the reference frame.
    cv::Rect maskRect;  ///< The crop, in pixels of the mask.
    cv::Rect2f userBox;
    float scaleX = 0; ///< Normalised pixels per pixel of the reference frame.
    float scaleY = 0;
    uint16_t userDepth = 0;      ///< Millimetres, times `depthScale`.
    uint32_t userPixelCount = 0; ///< Counted only when the user is found from the mask.

private:
    /// Inclusive bounds: columns of the narrower of the two images, rows of the mask.
    struct Bounds {
        int minCol, maxCol, minRow, maxRow;
    };

    void locateCrop(const cv::Mat& depth, const cv::Mat& mask);
    Bounds measureUser(const cv::Mat& depth, const cv::Mat& mask);
    bool resizeCrops(const cv::Mat& depth, const cv::Mat& mask, cv::Mat& depthCrop,
                     cv::Mat& maskCrop);
    cv::Mat shiftDepths(const cv::Mat& crop, const cv::Mat& where) const;
    void forgetUser();
};

} // namespace qel::utils::normalization
