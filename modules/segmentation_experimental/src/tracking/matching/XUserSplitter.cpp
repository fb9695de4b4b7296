/*
 * Divides a segment among users by image column. The candidates are sorted from left to right, and
 * each gets a boundary column from the frame before, which is matched to a thin or low place or to
 * an edge of the segment. A pixel then goes to the first user whose cut is not left of it. Nothing
 * is kept between calls.
 */
#include "tracking/matching/XUserSplitter.h"

#include "ni/CoordConverter.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

using Users = std::vector<const User*>;
/// Wide enough to compute with the column of a user who has no position yet.
using Columns = std::vector<int64_t>;

// An image 640 wide gets bins of 16 columns.
constexpr int BINS_PER_IMAGE = 40;
constexpr double MAX_WIDTH_CHANGE = 0.1;

// The pointers are borrowed from `tracking.users`, and every candidate must be the ID of an
// existing user.
Users fromLeftToRight(const std::vector<int>& candidates, const TrackingInfo& tracking)
{
    Users users;
    for (const int userId : candidates)
        users.push_back(tracking.users[userId].get());
    // The ID settles equal positions, so the order does not depend on that of the candidates.
    std::sort(users.begin(), users.end(), [](const User* a, const User* b) {
        return std::pair(a->center.x, a->id) < std::pair(b->center.x, b->id);
    });
    return users;
}

/// The column at which each user ended in the frame before.
Columns findBoundaries(const Users& users, const Camera& camera)
{
    const auto columnOf = [&](const User* user) { return camera.project(user->previous.center).x; };
    Columns boundaries;
    for (size_t i = 0; i + 1 < users.size(); ++i)
        boundaries.push_back(
            utils::ni::truncate((columnOf(users[i]) + columnOf(users[i + 1])) * 0.5f));
    // The last user has no neighbour to the right, so the right edge of their old rectangle stands
    // in. `users` must not be empty.
    boundaries.push_back(users.back()->previous.rect.br().x);
    return boundaries;
}

// Needs a bin on either side. In 5, 3, 3, 6 both 3s are valleys, while in 4, 4, 4 the middle is
// none, as one neighbour must be strictly higher.
bool isValley(const std::vector<int>& profile, size_t bin)
{
    const auto [lower, higher] = std::minmax(profile[bin - 1], profile[bin + 1]);
    return profile[bin] <= lower && profile[bin] < higher;
}

/// The segment's two edges and, between them, the columns where it is locally thinnest or lowest.
Columns findCutCandidates(const DepthSegment& segment, cv::Size image)
{
    const cv::Rect& rect = segment.rect;
    // At least 1, or an image narrower than 40 would lead to a division by zero.
    const int step = std::max(image.width / BINS_PER_IMAGE, 1);
    // The extra bin takes the remainder: width 50 at step 16 makes 4 bins, and offset 49 falls
    // into bin 3.
    std::vector<int> counts(rect.width / step + 1);
    std::vector<int> heights(counts.size());
    for (const cv::Point pixel : segment.pixels) {
        const int bin = (pixel.x - rect.x) / step;
        ++counts[bin];
        // Rows count downwards, so this is the height of the topmost pixel above the image's lower
        // edge.
        heights[bin] = std::max(heights[bin], image.height - pixel.y);
    }

    // The columns are added in ascending order with the left edge at index 0; `chooseCuts` relies
    // on both.
    Columns columns{rect.x};
    for (size_t bin = 1; bin + 1 < counts.size(); ++bin) {
        if (isValley(counts, bin) || isValley(heights, bin))
            columns.push_back(rect.x + step * static_cast<int>(bin));
    }
    columns.push_back(rect.br().x);
    return columns;
}

/// How far the users have moved, if the segment is as wide as all of them together were; else 0.
int commonShift(const DepthSegment& segment, const Users& users)
{
    const int left = users.front()->previous.rect.x;
    const int span = users.back()->previous.rect.br().x - left;
    const int width = segment.rect.width;
    // A span from 100 to 300 and a segment 210 wide from 150 differ by 10, less than 21, so the
    // shift is 50. At a width of 250 the difference of 50 exceeds 25 and the shift is 0.
    const bool fillsUsers = std::abs(width - span) < MAX_WIDTH_CHANGE * std::max(span, width);
    return fillsUsers ? segment.rect.x - left : 0;
}

/// The last column of each user; -1 for one who gets none.
Columns chooseCuts(const Columns& boundaries, const Columns& candidates, int shift)
{
    Columns cuts;
    // Carried over from user to user, so a later one never gets a candidate further left than an
    // earlier one.
    size_t chosen = 0;
    for (const int64_t boundary : boundaries) {
        const auto miss = [&](size_t i) { return std::abs(candidates[i] - (boundary + shift)); };
        // For boundary 100, shift 0 and candidates 60, 90, 112 and 200, the misses 40, 10, 12 stop
        // the walk at 90. A tie keeps the left one.
        while (chosen + 1 < candidates.size() && miss(chosen + 1) < miss(chosen))
            ++chosen;
        // Index 0 is the segment's left edge, which leaves no room for this user; -1 lies left of
        // every pixel.
        if (chosen == 0)
            cuts.push_back(-1);
        else if (chosen + 1 == candidates.size())
            cuts.push_back(candidates[chosen]);
        else
            cuts.push_back((boundary + candidates[chosen]) / 2);
    }
    return cuts;
}

} // namespace

bool XUserSplitter::split(const DepthSegment& segment, const SegmentsInfo& info,
                          TrackingInfo& tracking, const std::vector<int>& candidates)
{
    // Returns before any label is written; the helpers below need at least one user.
    if (candidates.empty())
        return false;

    const Users users = fromLeftToRight(candidates, tracking);
    const Columns cuts = chooseCuts(findBoundaries(users, info.camera),
                                    findCutCandidates(segment, info.workingDepth.size()),
                                    commonShift(segment, users));
    for (const cv::Point pixel : segment.pixels) {
        size_t owner = 0;
        // A cut belongs to the user on its left: with a cut at 50, column 50 is theirs and 51 the
        // next one's. The last user takes all that remains.
        while (owner + 1 < users.size() && cuts[owner] < pixel.x)
            ++owner;
        tracking.labels(pixel) = static_cast<uint16_t>(users[owner]->id);
    }
    return true;
}

} // namespace qel::segmentation_experimental
