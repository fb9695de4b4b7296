#include "BlockyImage.h"
#include "components/Components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qel::segmentation {
namespace {

using testing::blockyImage;
using utils::math::PointCloud;

/// Each image's component map, labelled one after the other by one set of components.
std::vector<cv::Mat_<int>> componentMaps(const std::vector<cv::Mat_<short>>& images,
                                         const PointCloud& cloud)
{
    const cv::Size size = images.front().size();
    const PreviousFrame previous{cv::Mat_<short>(size, 0), cv::Mat_<uint16_t>(size, 0)};
    Components components(10);
    std::vector<cv::Mat_<int>> maps;
    for (const cv::Mat_<short>& image : images) {
        cv::Mat_<short> foreground = image.clone();
        cv::Mat_<short> match(size, 0);
        labelComponents(foreground, match, previous, cloud, components);
        maps.push_back(components.index.clone());
    }
    return maps;
}

int differingMaps(const std::vector<cv::Mat_<int>>& maps, const std::vector<cv::Mat_<int>>& truth)
{
    int count = 0;
    for (size_t i = 0; i < maps.size(); ++i)
        count += !std::equal(maps[i].begin(), maps[i].end(), truth[i].begin());
    return count;
}

// Each tracker labels its frames with components of its own, so two trackers on two threads at
// once may not disturb each other. Nothing on this path runs on OpenCV's own threads.
TEST(Components, AreTheSameWhenTwoTrackersLabelOnTwoThreadsAtOnce)
{
    const cv::Size size(96, 72);
    const PointCloud cloud(size.width, size.height, 575.816f);
    std::vector<cv::Mat_<short>> images;
    cv::RNG rng(11);
    for (int i = 0; i < 300; ++i)
        images.push_back(blockyImage(rng, size, 60, 16));
    const std::vector<cv::Mat_<int>> alone = componentMaps(images, cloud);

    std::vector<cv::Mat_<int>> first, second;
    std::thread other([&] { second = componentMaps(images, cloud); });
    first = componentMaps(images, cloud);
    other.join();
    EXPECT_EQ(differingMaps(first, alone), 0);
    EXPECT_EQ(differingMaps(second, alone), 0);
}

} // namespace
} // namespace qel::segmentation
