/*
 * Turns a stream of depth images into label images that hold a person's id at each of their
 * pixels. In each frame the rest left by the floor cut is split against the background and grouped
 * into components, and a fresh StereoAssociation decides who may claim which. The pixels then go
 * one by one to the nearest claimant, and the tallies move, age or drop the tracked people. Labels
 * and previous depth carry over between frames, so they are replaced only after the steps that
 * read the old ones.
 */
#include "stereo/StereoSegmentation.h"

#include "components/Foreground.h"
#include "stereo/StereoAssociation.h"

#include <opencv2/imgproc.hpp>

#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace qel::segmentation {
namespace {

SegmentationSettings inWorkingPixels(SegmentationSettings settings, float relativeArea)
{
    // The fraction is cut off, not rounded: with a relative area of 0.25, a count of 50 becomes 12
    // and a count of 3 becomes 0.
    const auto scaled = [&](int count) {
        return static_cast<int>(static_cast<float>(count) * relativeArea);
    };
    settings.voteMinimum = scaled(settings.voteMinimum);
    settings.candidateMinimum = scaled(settings.candidateMinimum);
    settings.motionThreshold *= relativeArea * 1000;
    return settings;
}

/// The id of the person whose centre is nearest as seen from above, the first among equals;
/// 0 if there is nobody.
int nearestId(const HumanList& humans, const cv::Point3f& point)
{
    int id = 0;
    float nearest = std::numeric_limits<float>::infinity();
    for (const HumanInfo* human : humans) {
        // Height is left out, and the two offsets are simply added. For a point at x 100, z 2000,
        // a centre at x 0, z 2100 is 200 away and one at x 500, z 2000 is 400 away, so the first
        // gets the pixel.
        const float distance =
            std::abs(point.z - human->center.z) + std::abs(point.x - human->center.x);
        if (distance < nearest) {
            nearest = distance;
            id = human->id;
        }
    }
    return id;
}

/// What one pixel knows of the room.
struct BackgroundPixel {
    short depth;
    short stability;
};

/// Whatever is seen behind the background replaces it at once, since it cannot have been the room.
/// Anything else has to hold still for two seconds first.
BackgroundPixel learn(BackgroundPixel known, short depth, short previousDepth, short maxDistance)
{
    constexpr short STEADY_CHANGE = 100;
    constexpr short FRAMES_TO_LEARN = 60;

    const short step = depthDifference(depth, previousDepth) < STEADY_CHANGE ? 1 : -1;
    // An unsteady frame takes back one steady frame, but never below 0, so a pixel that flickered
    // for long can still learn after 60 steady frames.
    const short stability =
        std::clamp(static_cast<short>(known.stability + step), short{0}, FRAMES_TO_LEARN);
    const bool isUnknown = known.depth == 0;
    const bool isUncovered = !isUnknown & (depth > known.depth);
    const short learned = isUnknown ? std::min(depth, maxDistance) : depth;
    // Learning starts the count over. With 2000 known and the count at 0, a steady 1500 is learned
    // on the 60th frame, while a single 2500 is learned at once.
    const bool learns = isUncovered | (stability == FRAMES_TO_LEARN);
    return {learns ? learned : known.depth, learns ? short{0} : stability};
}

} // namespace

StereoSegmentation::StereoSegmentation(const utils::math::PointCloud* pointCloud,
                                       IFloorDetector* floorDetector,
                                       const SegmentationSettings& settings,
                                       const Humanoid* /*humanoid*/)
    : _pointCloud(*pointCloud),
      _floorDetector(floorDetector),
      _settings(inWorkingPixels(settings, pointCloud->relativeArea())),
      _tracker(settings.userTableSize),
      _components(settings.userTableSize)
{}

int StereoSegmentation::process(const cv::Mat_<short>& depth, cv::Mat& labels)
{
    assert(depth.size() == _pointCloud.size());
    // A positive count runs down by one per call, so 3 skips three frames; a negative one never
    // changes and skips them all. The labels stay untouched meanwhile.
    if (_settings.skipFrames != 0) {
        if (_settings.skipFrames > 0)
            --_settings.skipFrames;
        return 0;
    }
    if (_background.empty())
        startSequence(labels);
    if (removeFloor(_floorDetector, depth, _cutDepth)) {
        restartBackground(depth, labels);
        return 0;
    }
    if (_settings.pixelization)
        removeEdges(depth);

    splitBackground(_cutDepth, _background, _foreground, _backgroundMatch, _settings.maxDistance);
    // Needs the labels and the depth of the previous frame, so it must run before writeLabels and
    // before the copy into _previousDepth.
    labelComponents(_foreground, _backgroundMatch, {_previousDepth, labels}, _pointCloud,
                    _components);
    StereoAssociation association(_components, _tracker, _settings);
    association.associate();

    const std::vector<PointTally> tallies = writeLabels(depth, association, labels);
    learnBackground(depth, labels);
    // Must follow learnBackground, which would otherwise compare the frame with itself and see no
    // change anywhere.
    depth.copyTo(_previousDepth);
    const int peopleWithPixels = updateHumans(tallies);

    // Comes last, so the tallies and the background rest on the unsmoothed labels, while
    // labelComponents reads the smoothed ones in the next frame.
    if (_settings.median > 0)
        cv::medianBlur(labels, labels, _settings.median);
    return peopleWithPixels;
}

void StereoSegmentation::startSequence(cv::Mat& labels)
{
    const cv::Size size = _pointCloud.size();
    labels = cv::Mat::zeros(size, CV_16UC1);
    _background = cv::Mat_<short>::zeros(size);
    _stability = cv::Mat_<uint8_t>::zeros(size);
    _previousDepth = cv::Mat_<short>::zeros(size);
}

/// A new floor means that the camera has moved, and nothing known about the scene still holds.
void StereoSegmentation::restartBackground(const cv::Mat_<short>& depth, cv::Mat& labels)
{
    _tracker.humans().clear();
    // The whole frame becomes background at once, without the wait for steady pixels, and that
    // includes anybody standing in it.
    depth.copyTo(_background);
    _cutDepth.copyTo(_previousDepth);
    labels = 0;
}

/// Some sensors smear a depth edge into a ramp that ties a person to the wall behind. The opening
/// spares sharp edges, whose gradient is only two pixels wide.
void StereoSegmentation::removeEdges(const cv::Mat_<short>& depth)
{
    constexpr int MAX_GRADIENT = 150;

    cv::Mat gradient;
    // The gradient is the largest less the smallest depth in a 3x3 neighbourhood, so a ramp that
    // rises by 100 per pixel gives 200 and is cut, while one of 70 gives 140 and stays. It is
    // taken from the uncut depth, where the removed floor has left no edges of its own.
    cv::morphologyEx(depth, gradient, cv::MORPH_GRADIENT, cv::Mat());
    cv::morphologyEx(gradient, gradient, cv::MORPH_OPEN, cv::Mat());
    _cutDepth.setTo(0, gradient > MAX_GRADIENT);
}

// The labels are passed by value, yet the caller sees the result, because a matrix header shares
// its pixels. This holds only while the image is already 16-bit unsigned, as startSequence makes
// it; another type would be converted into a copy.
std::vector<PointTally> StereoSegmentation::writeLabels(const cv::Mat_<short>& depth,
                                                        const StereoAssociation& association,
                                                        cv::Mat_<uint16_t> labels)
{
    // Indexed by id, so each id must be below the table size.
    std::vector<PointTally> tallies(_settings.userTableSize);
    labels = 0;
    for (int row = 0; row < depth.rows; ++row) {
        const int* index = _components.index[row];
        for (int column = 0; column < depth.cols; ++column) {
            const Claim& claim = association.claims()[index[column]];
            const HumanList& rivals =
                claim.isSharedBackground ? association.frameList() : claim.claimants;
            if (rivals.empty())
                continue;

            const cv::Point3f point = _pointCloud.getPoint(column, row, depth);
            const int id = nearestId(rivals, point);
            labels(row, column) = static_cast<uint16_t>(id);
            tallies[id].add(point);

            // What is a person, or lies in front of one, is no background.
            short& background = _background(row, column);
            // 0 means unknown, so the pixel has to learn its background anew. For a person at
            // 2000, a background of 1500 is dropped, but one of 3000 is kept unless the component
            // is shared background.
            if (claim.isSharedBackground || background < depth(row, column))
                background = 0;
        }
    }
    return tallies;
}

void StereoSegmentation::learnBackground(const cv::Mat_<short>& depth,
                                         const cv::Mat_<uint16_t>& labels)
{
    const short maxDistance = cv::saturate_cast<short>(std::max(_settings.maxDistance, 0));
    const cv::Size size = depth.size();
    for (int row = 0; row < size.height; ++row) {
        const short* depths = depth[row];
        const short* previousDepths = _previousDepth[row];
        const uint16_t* ids = labels[row];
        short* background = _background[row];
        uint8_t* stability = _stability[row];
        // Free of branches, so that the compiler can take many pixels at a time.
        for (int column = 0; column < size.width; ++column) {
            const BackgroundPixel known{background[column], stability[column]};
            const BackgroundPixel learned =
                learn(known, depths[column], previousDepths[column], maxDistance);
            // Both results are computed and one is picked, so a person's pixel keeps its
            // background and its count until the person has left it.
            const bool isPerson = ids[column] != 0;
            background[column] = isPerson ? known.depth : learned.depth;
            stability[column] =
                static_cast<uint8_t>(isPerson ? known.stability : learned.stability);
        }
    }
}

int StereoSegmentation::updateHumans(const std::vector<PointTally>& tallies)
{
    constexpr int TENTATIVE_MISS_LIMIT = 10;

    std::list<HumanInfo>& humans = _tracker.humans();
    // Comes before the update, so that a box too large in any direction is never taken over into a
    // person's history.
    humans.remove_if([&](const HumanInfo& human) {
        const cv::Point3f extent = tallies[human.id].box.extent();
        return std::max({extent.x, extent.y, extent.z}) >
               static_cast<float>(_settings.extentMaximum);
    });

    int peopleWithPixels = 0;
    for (HumanInfo& human : humans) {
        if (const PointTally& tally = tallies[human.id]; tally.count > 0) {
            follow(human, tally);
            ++peopleWithPixels;
        } else {
            ++human.missedFrames;
        }
    }

    // Runs after the misses of this frame are counted. Somebody not yet reported goes at the 11th
    // miss in a row, or sooner if missLimit is lower.
    humans.remove_if([&](const HumanInfo& human) {
        return human.missedFrames >= _settings.missLimit ||
               (!human.reported && human.missedFrames > TENTATIVE_MISS_LIMIT);
    });
    return peopleWithPixels;
}

/// A scrap of pixels still moves the person, but does not count as having seen them.
void StereoSegmentation::follow(HumanInfo& human, const PointTally& tally) const
{
    const auto isPlausible = [&](float extent) {
        return extent > static_cast<float>(_settings.seenExtentMinimum) &&
               extent < static_cast<float>(_settings.extentMaximum);
    };
    const bool isSeen = isPlausible(tally.box.extent().x) && isPlausible(tally.box.extent().y);
    human.missedFrames = isSeen ? 0 : human.missedFrames + 1;

    human.previousCenter = std::exchange(human.center, tally.mean());
    // Assumes the same step again: a move from x 1000 to x 1100 predicts 1200.
    human.predictedCenter = 2 * human.center - human.previousCenter;
    human.previousBox = std::exchange(human.box, tally.box);
}

void StereoSegmentation::removeUser(int userId)
{
    // The box has to be read before the erasure below, which destroys the person that the pointer
    // refers to.
    if (const HumanInfo* human = _tracker.find(userId))
        _tracker.rememberBox(human->box);
    _tracker.erase(userId);
}

void StereoSegmentation::getHumans(std::vector<HumanInfo>& humans)
{
    _tracker.appendReported(humans);
}

} // namespace qel::segmentation
