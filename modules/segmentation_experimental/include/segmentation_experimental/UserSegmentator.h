#pragma once

#include "middleware/IssuesData.h"
#include "middleware/User.h"
#include "segmentation_experimental/thread_pool.h"
#include "segmentation_interface/Segmentation.h"
#include "segmentation_interface/UserSegmentatorParams.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace qel::segmentation_experimental {

class BackgroundSubtractor;
class FloorDetector;
class PreprocessingStage;
class SegmentTracker;
struct SegmentsInfo;
struct User;

/// The value of the key "Segmentation.Type" that selects `UserSegmentator`.
inline constexpr char SEGMENTATION_TYPE[] = "experimental";

/// Finds and follows up to six people.
///
/// Each frame is reduced to a small working size, cleared of floor and background, and cut into
/// segments of continuous depth. A segment that lies where a user was continues that user, and one
/// that moves or shows a head on shoulders starts a new one. The users' labels are then brought
/// back to full size along the depth edges.
///
/// Call it from one thread at a time. Its own threads share no lock with the caller's: whatever a
/// task uses is left alone until that task has been waited for.
class UserSegmentator : public Segmentation {
public:
    /// The first frame that comes more than this long after a floor detection started waits for its
    /// result and starts the next detection.
    static constexpr std::chrono::milliseconds FLOOR_PERIOD{500};

    UserSegmentator(const UserSegmentatorParams& params, const BackgroundSettings& background);
    ~UserSegmentator() override;

    /// Makes `labels` (CV_16UC1, the size of `depth`) hold each pixel's user id, or 0. `depth` is
    /// in millimetres, 0 where nothing was measured. Neither is touched after the call. Returns the
    /// number of slots in the user table, slot 0 included; 0 for an empty frame, which changes
    /// nothing, and for one taken too close to a time-of-flight camera.
    int process(const cv::Mat& depth, cv::Mat& labels);
    int process(const cv::Mat_<short>& depth, cv::Mat& labels) override;

    /// Replaces `users` by those seen in the last frame, in the order of their ids.
    void getUsers(std::vector<halvane::User>& users) const;
    /// Points `issues` at a new collection for the users seen in the last frame.
    void getIssues(std::shared_ptr<halvane::IssuesData>& issues) const;
    /// A point of the floor in millimetres and its upward normal; all 0 while no floor is known.
    void getFloor(float point[3], float normal[3]) const;
    /// At the working size, 1 where the last frame matched the learnt background. Shared, not
    /// copied.
    cv::Mat getBackgroundMask() const;

    /// Does nothing: users leave by themselves.
    void removeUser(int userId) override;
    /// Not supported; ends the process.
    void getHumans(std::vector<HumanInfo>& humans) override;

private:
    using Clock = std::chrono::steady_clock;
    using Pool = thread_pool<std::function<void()>>;

    void forgetUsers();
    cv::Mat1w prepareInput(const cv::Mat1w& depth) const;
    void reduceToWorkingDepth(const cv::Mat1w& depth);
    void cutStaticBackground();
    void updateFloor();
    void fetchFloor();
    void startFloorDetection();
    void findSegments();
    void trackAndLabel(const cv::Mat1w& depth, cv::Mat1w labels);
    std::vector<const User*> visibleUsers() const;

    const UserSegmentatorParams _params;
    const std::unique_ptr<SegmentsInfo> _segmentsInfo;
    const std::unique_ptr<BackgroundSubtractor> _backgroundSubtractor;
    const std::unique_ptr<PreprocessingStage> _preprocessing;
    const std::unique_ptr<SegmentTracker> _tracker;
    std::vector<std::shared_ptr<User>> _users; ///< By id; null where an id is free.
    cv::Mat1w _workingDepth;                   ///< Never shares the caller's pixels.

    const std::unique_ptr<FloorDetector> _floorDetector;
    std::thread _floorThread;
    std::future<void> _floorDetection; ///< Valid while `_floorThread` is joinable.
    Clock::time_point _lastFloorStart;
    cv::Vec3f _floorPoint;
    cv::Vec3f _floorNormal;

    Pool _backgroundPool{1}; ///< Learns from a frame while the caller has already gone on.
    Pool _clearPool{1};      ///< Clears the caller's label map during tracking.
    Pool _indexPool{1};      ///< Indexes the users' points for the next frame.
};

} // namespace qel::segmentation_experimental
