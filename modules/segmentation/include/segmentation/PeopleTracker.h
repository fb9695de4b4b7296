#pragma once

#include "io/Json.h"
#include "middleware/IssuesData.h"
#include "middleware/User.h"
#include "segmentation/SegmentationSettings.h"
#include "segmentation_interface/Cutters.h"
#include "segmentation_interface/Segmentation.h"
#include "segmentation_interface/UserSegmentatorParams.h"

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace qel::segmentation_experimental {
class UserSegmentator;
}

namespace qel::segmentation {

class ClassicPipeline;

/// Turns depth frames into a label map, a list of users and a floor plane, with the segmentation
/// that the configuration chooses. Points are in millimetres in the camera's frame: x to the
/// image's right, y up, z away. Called from one thread at a time.
class PeopleTracker {
public:
    /// Reads the section "Segmentation" of `config`, and throws, naming the key, if one is missing
    /// or unusable. `focalLength` is in pixels of the frames to come, at least 1 and finite, or
    /// this throws too; the angles are in radians.
    PeopleTracker(const utils::io::JsonNode& config, float focalLength, float horizontalFov,
                  float verticalFov);
    ~PeopleTracker();

    /// `depth` is CV_16UC1, 0 where nothing was measured. `labels` gets each pixel's user id, or 0;
    /// it is written in place if it already has the type and size of `depth`. A frame of another
    /// size than the last starts a classic segmentation afresh.
    void process(const cv::Mat& depth, cv::Mat& labels);

    /// Replaces `users`. The label map may hold further ids: tentative people's, and those of users
    /// outside the configured box.
    void getUsers(std::vector<halvane::User>& users);

    /// A point of the floor and its unit normal. Without a floor, the classic segmentations leave
    /// both as they are, and the experimental one writes zeros.
    void getFloor(cv::Point3f& point, cv::Point3f& normal);

    /// Null from the classic segmentations.
    void getIssues(std::shared_ptr<halvane::IssuesData>& issues);

    void removeUser(int userId);

private:
    cv::Mat scaleAndCut(const cv::Mat& depth) const;
    void processExperimental(const cv::Mat& depth, cv::Mat& labels);

    SegmentationSettings _settings;
    std::unique_ptr<ClassicPipeline> _classic; ///< Exactly one of these two exists.
    std::unique_ptr<segmentation_experimental::UserSegmentator> _experimental;
    std::unique_ptr<HardCutter> _hardCutter; ///< Both are null unless a box is configured.
    std::unique_ptr<SoftCutter> _softCutter;
};

} // namespace qel::segmentation
