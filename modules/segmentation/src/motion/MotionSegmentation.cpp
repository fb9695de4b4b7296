/*
 * Segments people by their motion against a learned background. For each frame process() handles
 * the floor, extracts moving pixels, groups them into components, has MotionAssociation assign
 * owners, writes a person's id into each owned pixel and then updates the background. The labels
 * image is input as well as output: it must still hold the previous frame's ids when process() is
 * called again. Tallies gathered while labelling finally update each tracked person or count a
 * miss. A changed floor or an empty background restarts everything without people.
 */
#include "motion/MotionSegmentation.h"

#include "components/Foreground.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace qel::segmentation {
namespace {

MotionAssociation::Limits limitsFor(const SegmentationSettings& settings, float relativeArea)
{
    constexpr double CANDIDATE_PIXELS = 2000;
    constexpr double HUMAN_PIXELS = 50;
    // A relative area of 0.25 gives 500 and 12 pixels, as 12.5 is truncated.
    return {static_cast<int>(CANDIDATE_PIXELS * relativeArea),
            static_cast<int>(HUMAN_PIXELS * relativeArea), settings.minCheckDistance};
}

/// A pixel stays with the owner it had. Any other goes to the one who stood nearest as seen from
/// above, the last listed among equals.
const HumanInfo& chooseOwner(const HumanList& owners, int previousLabel, const cv::Point3f& point)
{
    const HumanInfo* choice = owners.back();
    float nearest = std::numeric_limits<float>::infinity();
    for (const HumanInfo* owner : owners) {
        if (owner->id == previousLabel || owners.size() == 1)
            return *owner;
        const cv::Point3f offset = owner->previousCenter - point;
        const float distance = std::trunc(std::abs(offset.x)) + std::trunc(std::abs(offset.z));
        if (distance <= nearest) {
            nearest = distance;
            choice = owner;
        }
    }
    return *choice;
}

/// What one pixel knows of the room, and how each kind of sight changes that.
struct BackgroundPixel {
    static constexpr int STABLE = 20;

    // These refer to elements of the image rows, so a change is stored at once. The stability
    // stays between 0 and STABLE.
    short& depth;
    short& peakDepth;
    uint8_t& stability;

    /// Something that is closing in on the camera is not the room.
    void seeApproach()
    {
        // One step below STABLE is enough to stop the depth from being refreshed and to let
        // seeNewcomer discard it; further approaches take nothing more.
        if (stability == STABLE)
            --stability;
    }

    /// An unsettled background just behind a newcomer was probably the newcomer.
    void seeNewcomer(short seen)
    {
        constexpr int MIN_CLEARANCE = 700;
        // With the newcomer at 2000, an unsettled background at 2500 is forgotten and one at 3000
        // is kept.
        if (stability < STABLE && depth - seen < MIN_CLEARANCE)
            depth = 0;
    }

    void seeNothing()
    {
        if (depth != 0)
            doubt();
    }

    void seeRoom(short seen, short seenBefore)
    {
        constexpr int PEAK_FADING = 10;
        constexpr int JITTER = 10;

        // Without a previous reading there is nothing to compare. Stability drops, but unlike in
        // doubt() the depth survives when it is already 0.
        if (seenBefore == 0) {
            if (stability > 0)
                --stability;
            return;
        }
        // The depth takes the old peak before that fades. With a peak of 3000 and 2950 seen, the
        // depth becomes 3000 and the peak 2990, so a short dip pulls the background closer only
        // gradually.
        if (stability == STABLE)
            depth = std::max(peakDepth, seen);
        else if (isSameSurface(seen, seenBefore))
            ++stability;
        peakDepth = static_cast<short>(std::max<int>(peakDepth - PEAK_FADING, seen));
        if (std::abs(seen - seenBefore) > JITTER)
            doubt();
    }

    void doubt()
    {
        // From 20, twenty doubts use up the stability and the twenty-first erases the depth.
        if (stability > 0)
            --stability;
        else
            depth = 0;
    }
};

void follow(HumanInfo& human, const PointTally& tally)
{
    const cv::Point3f mean = tally.mean();
    // The prediction extends the old pair of centres, so it must come before they shift: 900
    // followed by 1000 predicts 1100. The new centre takes x and z from the tally and keeps its
    // height.
    human.predictedCenter = 2 * human.center - human.previousCenter;
    human.previousCenter = std::exchange(human.center, {mean.x, human.center.y, mean.z});
    human.previousBox = std::exchange(human.box, tally.box);
    human.missedFrames = 0;
    ++human.age;
}

} // namespace

MotionSegmentation::MotionSegmentation(const utils::math::PointCloud* pointCloud,
                                       IFloorDetector* floorDetector,
                                       const SegmentationSettings& settings,
                                       const Humanoid* /*humanoid*/)
    : _pointCloud(*pointCloud),
      _floorDetector(floorDetector),
      _settings(settings),
      _limits(limitsFor(settings, pointCloud->relativeArea())),
      _tracker(settings.userTableSize),
      _components(settings.userTableSize)
{}

int MotionSegmentation::process(const cv::Mat_<short>& depth, cv::Mat& labels)
{
    assert(depth.size() == _pointCloud.size());
    const bool floorChanged = removeFloor(_floorDetector, depth, _cutDepth);
    if (floorChanged || _background.empty()) {
        reset(depth, labels);
        return 0;
    }

    extractMotion(depth, _motion, _background, _settings.maxDistance);
    labelMotionComponents(_motion, _background, {_previousDepth, labels}, _pointCloud, _components);
    MotionAssociation association(_components, _tracker, _limits);
    association.associate();

    // Learning needs the new labels, and both steps compare with _previousDepth, so that is
    // replaced afterwards. updateHumans runs last because it may delete people whom the frame list
    // still points to.
    const std::vector<PointTally> tallies = writeLabels(depth, association, labels);
    learnBackground(depth, labels, association.frameList());
    depth.copyTo(_previousDepth);
    return updateHumans(tallies);
}

void MotionSegmentation::reset(const cv::Mat_<short>& depth, cv::Mat& labels)
{
    _tracker.humans().clear();
    // The scene as it stands becomes the background, with no stability until later frames confirm
    // it.
    depth.copyTo(_background);
    _cutDepth.copyTo(_previousDepth);
    _peakDepth = cv::Mat_<short>::zeros(depth.size());
    _stability = cv::Mat_<uint8_t>::zeros(depth.size());
    labels = cv::Mat::zeros(depth.size(), CV_16UC1);
}

// The labels header is copied but its pixels are shared, so the ids reach the caller's 16-bit
// image.
std::vector<PointTally> MotionSegmentation::writeLabels(const cv::Mat_<short>& depth,
                                                        const MotionAssociation& association,
                                                        cv::Mat_<uint16_t> labels) const
{
    std::vector<PointTally> tallies(_settings.userTableSize);
    for (int row = 0; row < depth.rows; ++row) {
        const int* index = _components.index[row];
        uint16_t* ids = labels[row];
        for (int column = 0; column < depth.cols; ++column) {
            const int previousLabel = std::exchange(ids[column], 0);
            const HumanList& owners = association.ownersOf(index[column]);
            if (owners.empty())
                continue;

            const cv::Point3f point = _pointCloud.getPoint(column, row, depth);
            // An old label counts only while the pixel still shows the same surface; otherwise 0
            // is passed and the distance decides between several owners.
            const bool hasStayed = isSameSurface(depth(row, column), _previousDepth(row, column));
            const HumanInfo& owner = chooseOwner(owners, hasStayed ? previousLabel : 0, point);
            if (owner.reported) {
                ids[column] = static_cast<uint16_t>(owner.id);
                tallies[owner.id].add(point);
            }
        }
    }
    return tallies;
}

void MotionSegmentation::learnBackground(const cv::Mat_<short>& depth,
                                         const cv::Mat_<uint16_t>& labels,
                                         const HumanList& frameList)
{
    constexpr int NEWCOMER_AGE = 20;

    // People outside the frame list keep age 0 here and so count as newcomers.
    std::vector<int> ages(_settings.userTableSize);
    for (const HumanInfo* human : frameList)
        ages[human->id] = human->age;

    // A person casts a shadow without depth beside them, which says nothing about the room. Each
    // of their pixels excuses one empty pixel that follows.
    int shadowAllowance = 0;
    const cv::Size size = depth.size();
    for (int row = 0; row < size.height; ++row) {
        const short* depths = depth[row];
        const short* previousDepths = _previousDepth[row];
        const uint16_t* ids = labels[row];
        const int* index = _components.index[row];
        short* background = _background[row];
        short* peakDepths = _peakDepth[row];
        uint8_t* stability = _stability[row];
        for (int column = 0; column < size.width; ++column) {
            BackgroundPixel pixel{background[column], peakDepths[column], stability[column]};
            const short seen = depths[column];
            // This runs before the newcomer check, because a settled background must first drop
            // below STABLE to be discarded there.
            if (index[column] != 0 && seen < previousDepths[column])
                pixel.seeApproach();

            if (ids[column] != 0) {
                ++shadowAllowance;
                if (ages[ids[column]] < NEWCOMER_AGE)
                    pixel.seeNewcomer(seen);
            } else if (seen != 0) {
                shadowAllowance = 0;
                pixel.seeRoom(seen, previousDepths[column]);
            } else if (shadowAllowance > 0) {
                // After 30 pixels of a person and 40 empty ones, 30 are excused and 10 raise
                // doubt. The allowance carries over from row to row until the room is seen.
                --shadowAllowance;
            } else {
                pixel.seeNothing();
            }
        }
    }
}

int MotionSegmentation::updateHumans(const std::vector<PointTally>& tallies)
{
    int peopleSeen = 0;
    for (HumanInfo& human : _tracker.humans()) {
        // Somebody unreported gets no pixels in writeLabels, so they are counted as missed here.
        if (const PointTally& tally = tallies[human.id]; tally.count > _limits.humanPixels) {
            follow(human, tally);
            ++peopleSeen;
        } else {
            ++human.missedFrames;
        }
    }
    // With a missLimit of 10, a person goes as soon as missedFrames reaches 10; follow() sets it
    // back to 0.
    _tracker.humans().remove_if(
        [this](const HumanInfo& human) { return human.missedFrames >= _settings.missLimit; });
    return peopleSeen;
}

void MotionSegmentation::removeUser(int userId)
{
    _tracker.erase(userId);
}

void MotionSegmentation::getHumans(std::vector<HumanInfo>& humans)
{
    _tracker.appendReported(humans);
}

float MotionSegmentation::massNear(const Components& components, const cv::Point3f& point,
                                   float radius) const
{
    constexpr float MILLIMETRES_PER_METRE = 1000;

    int pixels = 0;
    // A component counts in full or not at all, by its mean. 5000 pixels with the point at depth
    // 2300 and a focal length of 575 give 20.
    for (const ComponentInfo& component : components) {
        if (cv::norm(component.mean - point) < radius)
            pixels += component.pixelCount;
    }
    return static_cast<float>(pixels) * point.z / _pointCloud.focalLength() / MILLIMETRES_PER_METRE;
}

} // namespace qel::segmentation
