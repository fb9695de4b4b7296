/*
 * Turns one depth frame at a time into a label map and a list of tracked users. A frame is shrunk,
 * stripped of static background and floor, split into segments and tracked, and its labels are
 * then enlarged to the input's size. Floor detection has its own thread and may span several
 * frames, while the index and background tasks outlive the call that scheduled them. A stage
 * therefore waits for the task whose data it is about to overwrite, and a failure in such a task
 * surfaces as an exception in a later call. The getters read what the last call left and take no
 * lock, so they belong on the thread that calls `process`.
 */
#include "segmentation_experimental/UserSegmentator.h"

#include "CpuMeasurement.h"
#include "Fatal.h"
#include "floor/FloorDetector3D.h"
#include "preprocessing/BackgroundSubtractor.h"
#include "preprocessing/PreprocessingStage.h"
#include "resolution/DepthFilter.h"
#include "resolution/NearRange.h"
#include "resolution/Upsampling.h"
#include "resolution/WorkingSize.h"
#include "tracking/SegmentTracker.h"

#include <opencv2/imgproc.hpp>

namespace qel::segmentation_experimental {
namespace {

using namespace std::chrono_literals;

constexpr auto FLOOR_POLL = 10us;
constexpr int FLOOR_THREAD_PRIORITY = 15;

/// The size at which flying pixels are removed, whatever the input's.
constexpr int TOF_WIDTH = 128;
constexpr int TOF_HEIGHT = 96;

/// A pixel survives a static background when it lies this many millimetres in front of it.
constexpr float STATIC_BACKGROUND_MARGIN = 120;

/// Where a port gives a thread its priority and name. Here the defaults serve.
void configureThread(std::thread&, int /*priority*/, const std::string& /*name*/) {}

void clearLabels(cv::Mat1w& labels)
{
    measureAsSegmentation();
    labels = 0;
}

bool usesFractionalUpsampling(cv::Size size)
{
    return size == cv::Size(320, 240) || size == cv::Size(240, 320);
}

// The two superpixel vectors run in parallel, and entry 0 is skipped. With segment numbers {0, 4,
// 4, 7} and only segment 4 in the map, that segment receives superpixels 1 and 2, and superpixel 3
// goes to nobody.
void giveSuperpixelsToSegments(SegmentsInfo& info)
{
    for (size_t index = 1; index < info.superpixelSegments.size(); ++index) {
        const auto owner = info.segmentMap.find(info.superpixelSegments[index]);
        if (owner != info.segmentMap.end())
            owner->second->superpixels.push_back(info.superpixels[index]);
    }
}

// `u` and `v` are fractions of the image size: pixel 80 of a width of 160 gives 0.5. They are not
// clamped, so a position that projects outside the image gives a value outside 0 to 1.
halvane::User exported(const User& user, const Camera& camera)
{
    const cv::Point2f pixel = camera.project(user.position);
    halvane::User record;
    record.id = user.id;
    record.u = pixel.x / camera.width;
    record.v = pixel.y / camera.height;
    record.depth = user.position.z;
    record.X = user.position.x;
    record.Y = user.position.y;
    record.Z = user.position.z;
    record.top = user.normRect.y;
    record.bottom = user.normRect.y + user.normRect.height;
    record.left = user.normRect.x;
    record.right = user.normRect.x + user.normRect.width;
    record.missingFraction = user.missingFraction;
    return record;
}

} // namespace

UserSegmentator::UserSegmentator(const UserSegmentatorParams& params,
                                 const BackgroundSettings& background)
    : _params(params),
      _segmentsInfo(std::make_unique<SegmentsInfo>()),
      _backgroundSubtractor(std::make_unique<BackgroundSubtractor>(background)),
      _preprocessing(std::make_unique<PreprocessingStage>()),
      _tracker(std::make_unique<SegmentTracker>()),
      _floorDetector(std::make_unique<FloorDetector3D>(params)),
      _lastFloorStart(Clock::now() - 10s) // Long overdue: the first frame starts a detection.
{}

UserSegmentator::~UserSegmentator()
{
    // Destroying a joinable std::thread would terminate the process, and the detection still uses
    // `_floorDetector`.
    if (_floorThread.joinable())
        _floorThread.join();
    // `drain` and not `wait`, because an exception must not leave a destructor. The tasks hold
    // `this`, so they have to end before the members go.
    _backgroundPool.drain();
    _indexPool.drain();
}

int UserSegmentator::process(const cv::Mat& input, cv::Mat& labels)
{
    // An empty frame leaves the labels, the users and the running tasks as they were.
    if (input.empty())
        return 0;
    const cv::Mat1w depth = input; // Converts any other element type.
    // With this element type, the conversion to cv::Mat1w in the call of `trackAndLabel` shares
    // the pixels. Another type would be converted into a copy, and the caller would not see the
    // labels.
    labels.create(depth.size(), CV_16UC1);

    const Range range = _params.tofHacks ? checkNearRange(depth) : Range::Normal;
    _segmentsInfo->nearRange = range == Range::Near;
    if (range == Range::TooClose) {
        forgetUsers();
        labels = 0;
        return 0;
    }

    reduceToWorkingDepth(depth);
    // Before the static background is cut, for the floor is part of that background.
    if (range == Range::Normal)
        updateFloor();
    cutStaticBackground();
    // This uses the last floor fetched, so near frames, which skip `updateFloor`, are still cut
    // with the earlier one.
    _floorDetector->cutFloor(_workingDepth, _floorPoint.val, _floorNormal.val);

    findSegments();
    trackAndLabel(depth, labels);

    // Scheduled last because it reads this frame's tracking result. It may run until the next
    // frame reaches `reduceToWorkingDepth`, whose wait also ensures that the pool is idle here and
    // accepts the task.
    if (range == Range::Normal) {
        _backgroundPool.schedule(
            [this] { _backgroundSubtractor->update(*_segmentsInfo, _tracker->trackingInfo()); });
    }
    // Counts all entries of `_users`, including those that `visibleUsers` leaves out.
    return static_cast<int>(_users.size());
}

int UserSegmentator::process(const cv::Mat_<short>& depth, cv::Mat& labels)
{
    // The cast selects the other overload; without it this one would call itself forever. Negative
    // depths become 0 there, since OpenCV saturates when it converts to unsigned.
    return process(static_cast<const cv::Mat&>(depth), labels);
}

void UserSegmentator::forgetUsers()
{
    // The last frame's tasks still read the tracking state.
    _backgroundPool.wait();
    _indexPool.wait();
    _tracker->reset();
    _users.clear();
}

cv::Mat1w UserSegmentator::prepareInput(const cv::Mat1w& depth) const
{
    if (!_params.tofHacks)
        return depth;
    cv::Mat1w resized, filtered;
    // Nearest neighbour keeps measured depths. Interpolation would invent points between a person
    // and the wall behind.
    cv::resize(depth, resized, {TOF_WIDTH, TOF_HEIGHT}, 0, 0, cv::INTER_NEAREST);
    DepthFilter::filterTof(resized, filtered);
    return filtered;
}

void UserSegmentator::reduceToWorkingDepth(const cv::Mat1w& depth)
{
    // Done before the wait, so that the filter can overlap with the background task.
    const cv::Mat1w input = prepareInput(depth);
    // The background task reads the pixels that are about to be overwritten.
    _backgroundPool.wait();
    cv::resize(input, _workingDepth, workingSize(depth.size()), 0, 0, cv::INTER_NEAREST);
}

void UserSegmentator::cutStaticBackground()
{
    using Mode = BackgroundSettings::Mode;
    const BackgroundSettings& settings = _backgroundSubtractor->getSettings();
    const bool frozen = settings.mode == Mode::StaticMemory ||
                        (settings.mode == Mode::StaticFirstFrame &&
                         _segmentsInfo->backgroundFrames >= settings.calibrationFrames);
    // A size mismatch covers both a model that does not exist yet and a change of input size.
    const cv::Mat1f& model = _segmentsInfo->backgroundModel;
    if (!frozen || model.size() != _workingDepth.size())
        return;

    for (int row = 0; row < model.rows; ++row) {
        const float* background = model[row];
        uint16_t* depths = _workingDepth[row];
        for (int col = 0; col < model.cols; ++col) {
            // With the background at 3000, a depth of 2900 is cut (100 < 120) and one of 2800
            // stays (200). Where the model itself is below 120, no pixel survives.
            if (background[col] - depths[col] < STATIC_BACKGROUND_MARGIN)
                depths[col] = 0;
        }
    }
}

void UserSegmentator::updateFloor()
{
    const Clock::time_point now = Clock::now();
    const bool due =
        std::chrono::floor<std::chrono::milliseconds>(now - _lastFloorStart) > FLOOR_PERIOD;
    // A finished detection is collected after a poll of about 10 microseconds. Once the next one
    // is due, an unfinished one is waited for in full, because assigning to a `_floorThread` that
    // is still joinable would terminate the process.
    if (_floorThread.joinable() &&
        (due || _floorDetection.wait_for(FLOOR_POLL) == std::future_status::ready))
        fetchFloor();
    if (due) {
        startFloorDetection();
        // Set only after a successful start. If fetching or starting throws, the next normal frame
        // tries again.
        _lastFloorStart = now;
    }
}

void UserSegmentator::fetchFloor()
{
    // The join comes first because `getFloor` reads what `detect` writes. `get` then rethrows an
    // exception from the detection, in which case the previous floor stays in use.
    _floorThread.join();
    _floorDetection.get();
    _floorDetector->getFloor(_floorPoint.val, _floorNormal.val);
}

void UserSegmentator::startFloorDetection()
{
    std::packaged_task<void()> detection(
        [this, depth = _workingDepth.clone()] { _floorDetector->detect(depth); });
    _floorDetection = detection.get_future();
    _floorThread = std::thread(std::move(detection));
    configureThread(_floorThread, FLOOR_THREAD_PRIORITY, "FloorDetector");
}

void UserSegmentator::findSegments()
{
    // The index task reads the last frame's superpixels and labels.
    _indexPool.wait();
    _segmentsInfo->params = _params;
    // Shares the pixels and does not copy them, which is why `reduceToWorkingDepth` must wait for
    // the background task.
    _segmentsInfo->workingDepth = _workingDepth;
    _preprocessing->process(*_segmentsInfo, *_backgroundSubtractor);
    giveSuperpixelsToSegments(*_segmentsInfo);
}

void UserSegmentator::trackAndLabel(const cv::Mat1w& depth, cv::Mat1w labels)
{
    const bool fractional = usesFractionalUpsampling(depth.size());
    // The clearing task refers to the parameter `labels`. Should `track` throw, the guard holds
    // this scope until that task has ended.
    const Pool::ScopeGuard clearing(_clearPool);
    if (fractional)
        labels = 0;
    else
        _clearPool.schedule([&labels] { clearLabels(labels); });

    _tracker->track(*_segmentsInfo, _users);
    TrackingInfo& tracking = _tracker->trackingInfo();
    // Not waited for here: `findSegments` does so in the next frame, before it replaces the data
    // this task reads.
    _indexPool.schedule(
        [this, &tracking] { tracking.pointIndex.process(*_segmentsInfo, tracking); });

    // Upsampling writes to the same pixels, so a clearing still in progress could erase finished
    // labels.
    _clearPool.wait();
    if (fractional)
        upsampleLabelsFractional(_workingDepth, tracking.labels, depth, labels);
    else
        upsampleLabels(tracking.labels, depth, labels);
}

// The pointers remain owned by `_users` and are good only until the next `process` call. Empty
// entries, ids that are not user ids and users without a segment in view are left out.
std::vector<const User*> UserSegmentator::visibleUsers() const
{
    std::vector<const User*> visible;
    for (const UserPtr& user : _users) {
        if (user && isUserId(user->id) && !user->segments.empty())
            visible.push_back(user.get());
    }
    return visible;
}

void UserSegmentator::getUsers(std::vector<halvane::User>& users) const
{
    users.clear();
    for (const User* user : visibleUsers())
        users.push_back(exported(*user, _segmentsInfo->camera));
}

void UserSegmentator::getIssues(std::shared_ptr<halvane::IssuesData>& issues) const
{
    auto collection = std::make_shared<halvane::middleware::IssuesDataImpl>();
    for (const User* user : visibleUsers()) {
        const auto [left, right, top] = user->borders;
        if (left || right || top) {
            auto issue = std::make_shared<halvane::FrameBorderIssue>();
            issue->left = left;
            issue->right = right;
            issue->top = top;
            collection->addUserIssue(issue, user->id);
        }
        if (user->occluded)
            collection->addUserIssue(std::make_shared<halvane::OcclusionIssue>(), user->id);
    }
    // Replaces the caller's pointer even when there is nothing to report, so the result is an
    // empty collection and not null.
    issues = std::move(collection);
}

// Reads the copy made by `fetchFloor`, not the detector, which may be at work in its thread.
void UserSegmentator::getFloor(float point[3], float normal[3]) const
{
    std::copy_n(_floorPoint.val, 3, point);
    std::copy_n(_floorNormal.val, 3, normal);
}

cv::Mat UserSegmentator::getBackgroundMask() const
{
    // The returned header shares its pixels with the stored mask; clone it to own a copy.
    return _segmentsInfo->backgroundMask;
}

void UserSegmentator::removeUser(int) {}

void UserSegmentator::getHumans(std::vector<HumanInfo>&)
{
    exitWithError("Error: Experimental segmentation does not return human structures");
}

} // namespace qel::segmentation_experimental
