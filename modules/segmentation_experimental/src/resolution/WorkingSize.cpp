/*
 * Picks a segmentation size by treating each side on its own, so that frames shrink by whole
 * factors where possible.
 */
#include "resolution/WorkingSize.h"

namespace qel::segmentation_experimental {
namespace {

constexpr int LONG_SIDE = 128;
constexpr int SHORT_SIDE = 96;

// Takes the smallest divisor in range: 640 gives 128, 320 gives 160 and 240 gives 120. Without
// one, `smallest` is returned.
int workingSide(int inputSide, int smallest)
{
    for (int side = smallest; side < 2 * smallest; ++side) {
        if (inputSide % side == 0)
            return side;
    }
    return smallest;
}

} // namespace

cv::Size workingSize(cv::Size input)
{
    const bool upright = input.width < input.height;
    return {workingSide(input.width, upright ? SHORT_SIDE : LONG_SIDE),
            workingSide(input.height, upright ? LONG_SIDE : SHORT_SIDE)};
}

} // namespace qel::segmentation_experimental
