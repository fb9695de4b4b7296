#pragma once

#include "records/Logger.h"
#include "records/SegmentStats.h"
#include "records/Shape.h"
#include "records/SuperpixelRecord.h"

#include <deque>
#include <memory>
#include <vector>

namespace qel::segmentation_experimental {

struct DepthSegment;
using SegmentPtr = std::shared_ptr<DepthSegment>;
using SegmentList = std::vector<SegmentPtr>;

/// Ids of the segments without pixels that stand for the sides of the seen area. They carry the
/// same value as their user id. Nothing is ever linked to the bottom.
enum BorderId : int { LEFT_BORDER = -1, RIGHT_BORDER = -2, TOP_BORDER = -3, BOTTOM_BORDER = -4 };

/// The step that gave a segment its user.
enum class AssignReason {
    None = 0,
    Motion = 1,
    Contour = 2,
    SingleCandidate = 3,
    SplitPiece = 4,
    ShapeMatch = 5,
    Attached = 6,
    MovedOver = 7,
    SmallPiece = 8,
    FoundAgain = 9,
};

/// A contact with an adjacent segment, as seen from one side.
struct NeighbourLink {
    /// Where the neighbour lies. The left and right borders count as in front: they too hide a
    /// part.
    enum class Kind { Level = 0, InFront = 1, Behind = 2 };

    std::weak_ptr<DepthSegment> segment;
    Kind kind = Kind::Level;
    float meanStep = 0;     ///< This side's depth minus the neighbour's, in millimetres.
    int count = 0;          ///< Pairs of pixels in contact.
    cv::Point3f ownPoint;   ///< This side's end of the last pair.
    cv::Point3f otherPoint; ///< The neighbour's end of it.
};

/// How a segment's superpixels lie to the users of the frame before. Distances are squared, in mm².
struct IntersectionRecord {
    struct Overlap {
        float largestDistance = 0;
        int coveredCount = 0; ///< Superpixels within 200 mm of the user.
        float coveredFraction = 0;
    };

    PerUser<Overlap> users{};
    float nearestDistance = 0;     ///< Of any superpixel that touches any user.
    float bestLargestDistance = 0; ///< The smallest `largestDistance`.
    int bestUser = 0;              ///< Whose that is; 0 for nobody's.
};

/// What is remembered of a segment after its frame. Pixels are those of the working size.
struct DepthSegmentState : Bounds {
    int id = 0; ///< Its value in `SegmentsInfo::segmentLabels`, or a `BorderId`.
    int pixelCount = 0;
    float imageFraction = 0; ///< Its share of the image; 0 for the pieces of a split segment.
    cv::Point3f center;
    cv::Rect rect;                ///< From first to last pixel: a single pixel has no width.
    cv::Rect2f normRect;          ///< `rect` in fractions of the image.
    float boxVolume = 0;          ///< mm³.
    float area = 0;               ///< Of the surface facing the camera, in dm².
    float backgroundFraction = 0; ///< The share of its pixels that match the background.
    Moments moments;
    int candidateFrames = 0; ///< Frames in a row in which it moved sideways.
    int moveFrames = 0;      ///< Frames in a row in which it moved along the line of sight.
    int contourHits = 0;     ///< Frames in a row in which it showed a head on shoulders.
    SegmentStats stats;
    int borderPixels = 0; ///< Pixels on its outline.
    AssignReason assignReason = AssignReason::None;
};

/// A connected piece of one frame's working depth.
struct DepthSegment : DepthSegmentState {
    /// Adds to `pixels` and `rect` only.
    void registerPixel(cv::Point pixel)
    {
        const cv::Rect box(pixel, cv::Size());
        rect = pixels.empty() ? box : united(rect, box);
        pixels.push_back(pixel);
    }

    /// Adds to `moments`, `area` and the bounds; the point covers z * z * `weight` dm².
    void accumulatePoint(const cv::Point3f& point, float weight);
    /// Both of the above, and updates `pixelCount` and `center`.
    void addPixel(cv::Point pixel, const cv::Point3f& point, float weight);
    void normalizeRect(int width, int height);

    /// Continues `previous`, a segment of the frame before, and takes its history away from it.
    void inherit(DepthSegment& previous);

    int size() const { return static_cast<int>(pixels.size()); }
    double distance(const DepthSegment& other) const { return cv::norm(center - other.center); }

    /// Whether the two may be one thing in successive frames.
    bool isSimilar(const DepthSegment& other) const;
    bool isTiny() const;
    bool isLarge() const;
    bool isHumanShaped() const;
    /// Whether it may be a loose part of somebody, as opposed to noise or the room.
    bool isAttachCandidate() const;
    /// Whether it is out of reach of the body whose main segment is `other`.
    bool isFarFrom(const DepthSegment& other) const;

    /// Calls `action(link, neighbour)` for each link whose neighbour still exists.
    template <typename Action>
    void forEachNeighbour(Action&& action) const
    {
        for (const NeighbourLink& link : neighbours) {
            if (const SegmentPtr neighbour = link.segment.lock())
                action(link, neighbour);
        }
    }

    std::deque<DepthSegmentState> history; ///< The segments that it continues, newest first.
    std::vector<NeighbourLink> neighbours;
    int userId = 0;
    std::vector<int> candidateUsers; ///< Who was here a frame ago; 0 for "partly nobody".
    IntersectionRecord intersection;
    bool isNew = true;             ///< It continues neither a segment nor a user.
    bool assigned = false;         ///< It was given to a user.
    bool isMain = false;           ///< It is its user's largest.
    bool visit = false;            ///< The mark of a graph walk; clear between walks.
    bool split = false;            ///< It was divided among users, or is a piece of one that was.
    std::vector<cv::Point> pixels; ///< In raster order.
    std::vector<SuperpixelRecord> superpixels;
    Logger log;
};

inline bool compareByPixelCount(const SegmentPtr& a, const SegmentPtr& b)
{
    return a->pixelCount < b->pixelCount;
}

inline bool largerArea(const SegmentPtr& a, const SegmentPtr& b)
{
    return a->area > b->area;
}

/// The segment with the most pixels comes first.
void sortByPixelCount(SegmentList& segments);

/// Breadth first from `start`, over the links for which `follows(link, neighbour)` holds.
/// Returns the segments reached, `start` first.
template <typename Predicate>
SegmentList walkFrom(const SegmentPtr& start, Predicate&& follows)
{
    SegmentList reached{start};
    start->visit = true;
    for (size_t next = 0; next < reached.size(); ++next) {
        reached[next]->forEachNeighbour(
            [&](const NeighbourLink& link, const SegmentPtr& neighbour) {
                if (!neighbour->visit && follows(link, *neighbour)) {
                    neighbour->visit = true;
                    reached.push_back(neighbour);
                }
            });
    }
    for (const SegmentPtr& segment : reached)
        segment->visit = false;
    return reached;
}

} // namespace qel::segmentation_experimental
