#pragma once

#include "segmentation_interface/HumanInfo.h"

#include <opencv2/core.hpp>

#include <vector>

/// Finds people in a sequence of depth frames. Called from one thread at a time.
class Segmentation {
public:
    virtual ~Segmentation() = default;

    /// Writes each pixel's user id, or 0, into `labels` (CV_16UC1, the size of `depth`).
    /// `depth` is in millimetres, 0 where nothing was measured. Returns the variant's own status.
    virtual int process(const cv::Mat_<short>& depth, cv::Mat& labels) = 0;

    /// Forgets the person with that id.
    virtual void removeUser(int userId) = 0;

    /// Appends the people that the variant reports.
    virtual void getHumans(std::vector<HumanInfo>& humans) = 0;
};
