#include "components/Components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qel::segmentation {
namespace {

using utils::math::PointCloud;

/// Overlapping blocks of a few depths, some of them empty: ragged components, each of many runs.
cv::Mat_<short> blockyImage(cv::RNG& rng, cv::Size size)
{
    const short depths[] = {0, 0, 1000, 1050, 1099, 1150, 1300, 2000, 2080};
    cv::Mat_<short> image(size, short{0});
    for (int i = 0; i < 60; ++i) {
        const cv::Rect block(rng.uniform(0, size.width), rng.uniform(0, size.height),
                             rng.uniform(1, 16), rng.uniform(1, 16));
        image(block & cv::Rect({}, size)) = depths[rng.uniform(0, 9)];
    }
    return image;
}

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
        images.push_back(blockyImage(rng, size));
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
