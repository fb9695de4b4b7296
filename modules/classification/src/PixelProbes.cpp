/*
 * Precomputes a row offset for each possible dy and a pointer for each pixel. The image has to be
 * set first, since the pointers lead into it.
 */
#include "bodyclassifier/PixelProbes.h"

#include <algorithm>
#include <climits>

namespace qel::classification::bodyclassifier {

void PixelProbes::setImage(const cv::Mat& depth)
{
    CV_Assert(depth.empty() || depth.type() == CV_16UC1);
    _image = depth;
    const int stride = static_cast<int>(depth.step[0] / sizeof(uint16_t));
    // Counted in samples, not bytes: with a stride of 640, dy = -1 puts -640 in slot 255.
    for (int dy = INT8_MIN; dy <= INT8_MAX; ++dy)
        _rowOffsets[static_cast<uint8_t>(dy)] = dy * stride;
}

void PixelProbes::setPixels(const PixelList& pixels)
{
    _pixelPointers.resize(pixels.size());
    int margin = INT_MAX;
    for (size_t k = 0; k < pixels.size(); ++k) {
        const int row = pixels[k].row;
        const int column = pixels[k].column;
        margin = std::min({margin, row, column, _image.rows - 1 - row, _image.cols - 1 - column});
        // The margin is a running minimum, so the first pixel outside and all after it get null.
        _pixelPointers[k] = margin >= 0 ? _image.ptr<uint16_t>(row) + column : nullptr;
    }
    _margin = margin;
}

} // namespace qel::classification::bodyclassifier
