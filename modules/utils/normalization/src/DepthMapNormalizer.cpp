/*
 * Cuts a user out of a depth image and its mask, resizes both crops so that the user's size no
 * longer depends on their distance, and moves the depths to a common offset. normalize() drives
 * the steps: locateCrop() finds the rectangles from the given box or through measureUser(),
 * resizeCrops() scales, and shiftDepths() writes the depths. The steps hand their findings on in
 * the object's fields, which afterwards describe the last call. A user depth of 0 asks for
 * measuring on entry and stands for no user later; then the images come out empty.
 */
#include "normalization/DepthMapNormalizer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace qel::utils::normalization {
namespace {

using ni::truncate;

/// A crop whose shorter side has no more pixels than this holds no user.
constexpr int SMALLEST_CROP = 10;
/// Beyond this side length the focal length or the depth is nonsense, and the image enormous.
constexpr int LARGEST_SIDE = 4096;

/// The nearest-neighbour resize of `image`; empty where that would have no pixels or far too many.
cv::Mat resized(const cv::Mat& image, double fx, double fy)
{
    // cv::resize rounds a side to whole pixels and throws when none is left, so 0.5 or less is
    // refused. An infinite or NaN side fails these comparisons too.
    const auto isUsable = [](double side) { return side > 0.5 && side <= LARGEST_SIDE; };
    cv::Mat result;
    if (isUsable(image.cols * fx) && isUsable(image.rows * fy))
        cv::resize(image, result, {}, fx, fy, cv::INTER_NEAREST);
    return result;
}

cv::Mat cropped(const cv::Mat& image, const cv::Rect& rect)
{
    // The result shares the image's pixels. Without the intersection, cv::Mat would throw on a
    // rectangle that reaches outside.
    return image(rect & cv::Rect({}, image.size()));
}

} // namespace

void DepthMapNormalizer::normalize(const cv::Mat& depth, const cv::Mat& mask,
                                   cv::Mat& normalizedDepth, cv::Mat& normalizedMask,
                                   cv::Mat* normalizedFullDepth, const cv::Rect2f& box,
                                   uint16_t depthOfUser)
{
    // Has to precede the assignment of userDepth, which it clears, and measureUser(), which adds
    // to userPixelCount.
    forgetUser();
    userBox = box;
    userDepth = depthOfUser;

    cv::Mat byteMask = mask;
    // The conversion saturates: a 16-bit label of 256 becomes 255 and still marks the user, where
    // keeping the low byte would give 0.
    if (mask.type() != CV_8UC1)
        mask.convertTo(byteMask, CV_8U);
    if (!byteMask.empty() && !depth.empty())
        locateCrop(depth, byteMask);

    cv::Mat depthCrop, maskCrop;
    const bool found = userDepth != 0 &&
                       std::min(depthRect.width, depthRect.height) > SMALLEST_CROP &&
                       resizeCrops(depth, byteMask, depthCrop, maskCrop);
    if (found) {
        // Scaled only now, because resizeCrops() applies depthScale to the unscaled depth itself,
        // while shiftDepths() subtracts the scaled one: 2000 at a scale of 1.2 becomes 2400.
        userDepth = static_cast<uint16_t>(truncate(userDepth * depthScale));
    } else {
        forgetUser();
        depthCrop = maskCrop = cv::Mat();
    }

    if (normalizedFullDepth)
        *normalizedFullDepth = found ? shiftDepths(depthCrop, depthCrop != 0) : cv::Mat();
    normalizedDepth = shiftDepths(depthCrop, maskCrop);
    normalizedMask = maskCrop;
}

void DepthMapNormalizer::locateCrop(const cv::Mat& depth, const cv::Mat& mask)
{
    const int cols = std::min(depth.cols, mask.cols);
    const int rows = mask.rows;

    // Columns count in the coarser image's pixels but rows in the mask's, and both maxima are
    // inclusive.
    Bounds bounds;
    if (userDepth == 0) {
        bounds = measureUser(depth, mask);
    } else {
        bounds.minCol = truncate(userBox.x * cols);
        bounds.maxCol = truncate(cols * userBox.width + bounds.minCol);
        bounds.minRow = truncate(userBox.y * rows);
        bounds.maxRow = truncate(rows * userBox.height + bounds.minRow);
    }

    // Where one image is finer than the other by a whole factor, its rectangle grows by it.
    const int maskFactor = std::max(1, rows / depth.rows);
    const int depthFactor = std::max(1, depth.rows / rows);
    const int left = std::clamp(bounds.minCol, 0, cols);
    const int top = std::clamp(bounds.minRow, 0, rows);
    // A box wholly to the left ends at -1 and so gets width 0; one wholly to the right starts at
    // cols and ends at cols - 1, which also gives 0.
    const int width = std::clamp(bounds.maxCol, -1, cols - 1) + 1 - left;
    const int height = std::clamp(bounds.maxRow, -maskFactor, rows - maskFactor) + maskFactor - top;
    if (width < 1 || height < 1)
        return;
    // With 480 mask rows over 240 depth rows, columns 100 to 179 and rows 80 to 398 give a mask
    // rectangle of 160 x 320 at (200, 80) and a depth rectangle of 80 x 160 at (100, 40).
    maskRect = {left * maskFactor, top, width * maskFactor, height};
    depthRect = {left * depthFactor, top * depthFactor / maskFactor, width * depthFactor,
                 height * depthFactor / maskFactor};
}

DepthMapNormalizer::Bounds DepthMapNormalizer::measureUser(const cv::Mat& depth,
                                                           const cv::Mat& mask)
{
    const int maskStep = std::max(1, mask.rows / depth.rows);
    const int depthStep = std::max(1, depth.rows / mask.rows);
    const int rows = std::min(mask.rows / maskStep, depth.rows / depthStep);
    const int cols = std::min(mask.cols / maskStep, depth.cols / depthStep);

    // Inverted bounds: if no user pixel follows, locateCrop() computes a negative size and leaves
    // both rectangles empty.
    Bounds bounds{cols, -1, mask.rows, -maskStep};
    uint64_t depthSum = 0;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* isUser = mask.ptr<uint8_t>(row * maskStep);
        const uint16_t* depths = depth.ptr<uint16_t>(row * depthStep);
        for (int col = 0; col < cols; ++col) {
            if (!isUser[col * maskStep])
                continue;
            ++userPixelCount;
            depthSum += depths[col * depthStep];
            // Rows are visited in ascending order, so the current one is the largest so far.
            bounds = {std::min(bounds.minCol, col), std::max(bounds.maxCol, col),
                      std::min(bounds.minRow, row * maskStep), row * maskStep};
        }
    }
    if (userPixelCount > 0)
        userDepth = static_cast<uint16_t>(depthSum / userPixelCount);
    return bounds;
}

bool DepthMapNormalizer::resizeCrops(const cv::Mat& depth, const cv::Mat& mask, cv::Mat& depthCrop,
                                     cv::Mat& maskCrop)
{
    // Grows with the distance to undo perspective: a user at 4000 is enlarged twice as much as one
    // at 2000.
    const auto scale = static_cast<float>(ni::REFERENCE_FOCAL_LENGTH * depthScale / focalLength *
                                          userDepth / referenceDepth);
    const float kx = static_cast<float>(referenceWidth) / depth.cols;
    const float ky = static_cast<float>(referenceHeight) / depth.rows;
    depthCrop = resized(cropped(depth, depthRect), scale * kx, scale * ky);
    maskCrop =
        resized(cropped(mask, maskRect), static_cast<float>(referenceWidth) / mask.cols * scale,
                static_cast<float>(referenceHeight) / mask.rows * scale);

    // From here on the rectangle is in reference pixels, so the crop has to be taken before.
    depthRect = {truncate(depthRect.x * kx), truncate(depthRect.y * ky),
                 truncate(depthRect.width * kx), truncate(depthRect.height * ky)};
    if (depthCrop.empty() || maskCrop.empty() || depthRect.empty())
        return false;

    // Images of different sizes can round differently; the mask is read at the depth's positions.
    if (maskCrop.size() != depthCrop.size())
        cv::resize(maskCrop, maskCrop, depthCrop.size(), 0, 0, cv::INTER_NEAREST);
    // Taken from the real sizes, since resizing rounds: 161 columns enlarged 1.2 times give 193,
    // and 193 / 322 is slightly less than 0.6.
    scaleX = static_cast<float>(depthCrop.cols) / depthRect.width;
    scaleY = static_cast<float>(depthCrop.rows) / depthRect.height;
    return true;
}

/// Moves the user's depth to `depthOffset`, modulo 65536; 0 wherever `where` is.
cv::Mat DepthMapNormalizer::shiftDepths(const cv::Mat& crop, const cv::Mat& where) const
{
    // May wrap below 0, which the cast of the sum undoes: for an offset of 4096 and a user at
    // 20000 it is 49632, and adding 20000 gives 69632, stored as 4096.
    const auto base = static_cast<uint16_t>(depthOffset - userDepth);
    cv::Mat shifted = cv::Mat::zeros(crop.size(), CV_16U);
    for (int row = 0; row < crop.rows; ++row) {
        const uint16_t* depths = crop.ptr<uint16_t>(row);
        const uint8_t* wanted = where.ptr<uint8_t>(row);
        uint16_t* out = shifted.ptr<uint16_t>(row);
        for (int col = 0; col < crop.cols; ++col) {
            if (wanted[col])
                out[col] = static_cast<uint16_t>(truncate(base + depths[col] * depthScale));
        }
    }
    return shifted;
}

void DepthMapNormalizer::forgetUser()
{
    depthRect = maskRect = {};
    scaleX = scaleY = 0;
    userDepth = 0;
    userPixelCount = 0;
}

} // namespace qel::utils::normalization
