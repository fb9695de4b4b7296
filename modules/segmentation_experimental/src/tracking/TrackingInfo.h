#pragma once

#include "records/User.h"
#include "tracking/Indexator.h"

namespace qel::segmentation_experimental {

/// What the tracker carries from frame to frame. All images have the working size.
struct TrackingInfo {
    /// Makes this frame the previous one, and takes all segments away from the users.
    void beginFrame(const SegmentsInfo& info);
    /// Forgets all users and blanks the images.
    void reset();

    /// Null for 0, a free id and anything else that is no user.
    User* user(int userId) const;
    /// In the order of their ids, with or without segments.
    std::vector<User*> presentUsers() const;
    /// Whether the user had pixels in the frame before or has got some in this one.
    bool hasPixels(int userId) const;
    /// The nearest user within 2 m who has no pixels, or 0.
    int findLostUser(const cv::Point3f& point) const;

    /// Starts a user from the segment, under the highest id that was freed or else the next new
    /// one. With no id left the segment stays free and has to prove itself again.
    void createUser(const SegmentPtr& segment, AssignReason reason);
    /// Does nothing if there is no such user.
    void addSegmentToUser(const SegmentPtr& segment, int userId, AssignReason reason,
                          bool paint = true);
    /// Erases the user's pixels from `labels` and frees the id.
    void removeUser(int userId);

    /// Writes the segment's user id into `labels`.
    void paintSegment(const DepthSegment& segment);
    /// Writes 0 there.
    void eraseSegment(const DepthSegment& segment);

    int labelAt(cv::Point pixel) const { return labels(pixel); }
    int prevLabelAt(cv::Point pixel) const { return prevLabels(pixel); }

    /// Absolute differences of depth between this frame at `now` and the one before at `before`.
    /// With a limit: whether both are measured and differ by less.
    int depthDifference(cv::Point pixel) const { return depthDifference(pixel, pixel); }
    int depthDifference(cv::Point now, cv::Point before) const;
    bool depthDifference(cv::Point pixel, int limit) const
    {
        return depthDifference(pixel, pixel, limit);
    }
    bool depthDifference(cv::Point now, cv::Point before, int limit) const;
    /// The same between two pixels of this frame.
    int depthDifferenceInFrame(cv::Point a, cv::Point b) const;
    bool depthDifferenceInFrame(cv::Point a, cv::Point b, int limit) const;

    std::vector<UserPtr> users; ///< By id; slot 0 holds a placeholder, and a free id null.
    SegmentList freeSegments;   ///< This frame's segments that continue no user.
    cv::Mat1w labels;           ///< The user id of each pixel, 0 for none.
    cv::Mat1w prevLabels;
    cv::Mat1w depth;
    cv::Mat1w prevDepth;
    Indexator pointIndex; ///< Rebuilt after each frame.

private:
    int freeId() const;
};

} // namespace qel::segmentation_experimental
