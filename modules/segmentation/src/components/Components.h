#pragma once

#include "math/PointCloud.h"
#include "segmentation_interface/BoundingBox.h"

#include <opencv2/core.hpp>

#include <vector>

namespace qel::segmentation {

/// Boyer and Moore's running vote: a choice that gets more than half of the votes ends up as the
/// winner, and nothing but one counter is stored.
struct MajorityVote {
    int winner = 0; ///< 0 until a vote is cast.
    int lead = 0;

    void cast(int choice)
    {
        if (lead == 0)
            winner = choice;
        lead += choice == winner ? 1 : -1;
    }
};

/// One depth-connected component. Points are in millimetres in the camera's frame.
struct ComponentInfo {
    int index = 0;
    int pixelCount = 0;
    cv::Point3f mean;
    BoundingBox box;
    MajorityVote previousLabel; ///< Among the pixels that had one and have kept their depth.
    bool isBackground = false;
    int backgroundPixelCount = 0; ///< Motion only: pixels with a known background behind them.
};

/// The components of one frame.
struct Components {
    /// Previous labels must stay below `labelLimit`.
    explicit Components(int labelLimit) : records(1), componentOfLabel(labelLimit) {}

    cv::Mat_<int> index; ///< Each pixel's record.
    /// Record 0 is empty and stands for the pixels that belong to no component.
    std::vector<ComponentInfo> records;
    /// By previous label: the record into which most of its pixels now fall.
    std::vector<MajorityVote> componentOfLabel;

    /// The records from 1 on, for a range-based loop.
    auto begin() const { return records.begin() + 1; }
    auto end() const { return records.end(); }
};

/// What the frame before left behind, by which components are tied to people.
struct PreviousFrame {
    cv::Mat_<short> depth;
    cv::Mat_<uint16_t> labels;
};

/// Finds the components of two images that have no pixel in common, numbered as a row-major scan
/// meets them. Overwrites the outermost pixels of both, which belong to no component.
/// All images are continuous and of the point cloud's size.
void labelComponents(cv::Mat_<short>& foreground, cv::Mat_<short>& backgroundMatch,
                     const PreviousFrame& previous, const utils::math::PointCloud& pointCloud,
                     Components& components);

/// As `labelComponents` for the one image `motion`; counts the pixels where `background` is not 0.
void labelMotionComponents(cv::Mat_<short>& motion, const cv::Mat_<short>& background,
                           const PreviousFrame& previous, const utils::math::PointCloud& pointCloud,
                           Components& components);

} // namespace qel::segmentation
