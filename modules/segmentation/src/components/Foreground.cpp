/*
 * Compares a depth map with a background one pixel at a time, passing on the depth of pixels that
 * qualify and writing 0 for the rest.
 */
#include "components/Foreground.h"

namespace qel::segmentation {

void extractMotion(const cv::Mat_<short>& depth, cv::Mat_<short>& motion,
                   const cv::Mat_<short>& background, int maxDistance)
{
    const short farthest = cv::saturate_cast<short>(maxDistance);
    const auto keepIfMoving = [farthest](short z, short known) {
        // A difference equal to the tolerance is no motion here, while splitBackground calls it
        // foreground. At 1600 mm the tolerance is 100, so a background of 1700 is such a case.
        const bool differs = depthDifference(z, known) > toleranceAt(z);
        return differs && z <= farthest ? z : short{0};
    };
    motion.create(depth.size());
    for (int row = 0; row < depth.rows; ++row)
        std::transform(depth[row], depth[row] + depth.cols, background[row], motion[row],
                       keepIfMoving);
}

void splitBackground(const cv::Mat_<short>& depth, const cv::Mat_<short>& background,
                     cv::Mat_<short>& foreground, cv::Mat_<short>& backgroundMatch, int maxDistance)
{
    constexpr short NEAREST = 500;
    const short farthest = cv::saturate_cast<short>(maxDistance);
    const cv::Size size = depth.size();

    foreground.create(size);
    backgroundMatch.create(size);
    for (int row = 0; row < size.height; ++row) {
        const short* depths = depth[row];
        const short* known = background[row];
        short* differing = foreground[row];
        short* agreeing = backgroundMatch[row];
        for (int column = 0; column < size.width; ++column) {
            const short z = depths[column];
            const short inRange = z >= NEAREST && z <= farthest ? z : short{0};
            // An unknown background is 0, which makes the difference z itself, so the pixel goes
            // to the foreground. A pixel without depth agrees with nothing but stays 0 in both
            // images through inRange.
            const bool agrees = depthDifference(z, known[column]) < toleranceAt(z);
            agreeing[column] = agrees ? inRange : short{0};
            differing[column] = agrees ? short{0} : inRange;
        }
    }
}

} // namespace qel::segmentation
