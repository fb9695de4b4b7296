#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qel::classification::bodyclassifier {

struct Pixel {
    int16_t row;
    int16_t column;
};

using PixelList = std::vector<Pixel>;

/// Turns "the sample at (dx, dy) from pixel k" into two table look-ups and an addition.
class PixelProbes {
public:
    /// Shares the pixels of `depth` (CV_16U) until the next call.
    void setImage(const cv::Mat& depth);
    /// `pixels` lie in the image that was set last.
    void setPixels(const PixelList& pixels);

    const cv::Mat& image() const { return _image; }
    size_t size() const { return _pixelPointers.size(); }
    /// The longest offset that stays inside the image from every pixel; negative if a pixel is
    /// itself outside.
    int margin() const { return _margin; }

    /// Neither offset may exceed `margin()`.
    int sample(size_t pixel, int8_t dx, int8_t dy) const
    {
        return _pixelPointers[pixel][_rowOffsets[static_cast<uint8_t>(dy)] + dx];
    }

private:
    cv::Mat _image;
    std::array<int32_t, 256> _rowOffsets{}; ///< Indexed by the bit pattern of the signed offset.
    std::vector<const uint16_t*> _pixelPointers;
    int _margin = 0;
};

} // namespace qel::classification::bodyclassifier
