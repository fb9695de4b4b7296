#pragma once

#include "records/DepthSegment.h"
#include "records/SegmentsInfo.h"

#include <memory>

namespace qel::segmentation_experimental {

/// A user seen with less than this many dm² is mostly hidden, and their centre is not trusted.
constexpr float MIN_BODY_AREA = 12;

/// A tracked person in one frame. Lengths are in millimetres, areas in dm² and pixels those of the
/// working size. The boxes leave out attached segments, unless the user has no others.
struct UserState : Bounds {
    struct Borders {
        bool left = false;
        bool right = false;
        bool top = false;
    };

    int id = 0;
    float area = 0; ///< Like `center` and `pixelCount`, of the segments given so far this frame.
    cv::Point3f center;
    int pixelCount = 0;
    int prevPixelCount = 0;
    cv::Matx33f covariance; ///< Of the points when `User::position` was taken.
    cv::Rect rect;
    cv::Rect2f normRect;       ///< `rect` in fractions of the image.
    bool singleSegment = true; ///< The user was one unsplit segment when last seen properly.
    float missingFraction = 0; ///< The share of `referenceArea` that is not seen.
    float referenceArea = 0;   ///< The area when last nothing was in front of the user.
    bool touchesUser = false;  ///< Another user, a free segment or a side border is in front.
    int contactUserId = 0;     ///< The user id of what was last in front.
    float contactScore = 0;    ///< That contact's depth step times its length.
    int smallAreaFrames = 0;   ///< Frames in a row below `MIN_BODY_AREA`.
    bool occluded = false;
    Borders borders; ///< The sides of the seen area that the user touches.
};

struct User : UserState {
    /// Derives the rest of the state from `segments`. False when this is no longer a plausible
    /// person: too large, or too small for too long.
    bool updateGeometry();

    /// Whether the segment lies near `position` and has about the user's `axes`.
    bool matchesShape(const DepthSegment& segment) const;

    /// Whether depth is measured around `position` and hardly any of it lies in front.
    bool isUnoccluded(const SegmentsInfo& info) const;

    /// Orders `segments`, which must not be empty, by falling area and marks the first as main.
    void sortSegments();

    UserState previous; ///< As the frame before left it, but for `area` and `pixelCount`.
    SegmentList segments;
    float meanArea = 0; ///< Running mean of the area while the user is in plain view.
    bool referenceAreaSet = false;
    cv::Point3f position; ///< The centre when the user was last seen properly.
    Axes axes;            ///< Of `covariance`.
    Logger log;

private:
    void updateBoxes();
    void updateContact();
    void updateReferenceArea();
    void updatePose();
};

using UserPtr = std::shared_ptr<User>;

} // namespace qel::segmentation_experimental
