#pragma once

#include "gesture_recognition/HandFrame.h"
#include "gesture_recognition/TopView.h"
#include "ni/CoordConverter.h"

namespace qel::gesture_recognition {

/// Finds a hand among a user's pixels, without a skeleton.
class SegmentHandFinder {
public:
    virtual ~SegmentHandFinder() = default;

    /// `depth` (millimetres, 0 where nothing was measured) and `labels` are CV_16U and of one size.
    /// Writes `hand.position` always, and the other fields where they are found.
    virtual void find(const cv::Mat& depth, const cv::Mat& labels, uint16_t userId,
                      HandPoint& hand) = 0;
};

/// Looks at the user from above, where a hand that is held out stands clear of the body.
///
/// Reports why it rejects a hand on the standard streams, and shows its work in the debug views
/// "tdm" and "tview". Calls are independent of each other; one thread at a time.
class TopHandFinder : private SegmentHandFinder {
public:
    void find(const cv::Mat& depth, const cv::Mat& labels, uint16_t userId,
              HandPoint& hand) override;

private:
    struct Body {
        cv::Point center; ///< A cell.
        float headHeight; ///< Millimetres.
        cv::Rect zone;    ///< The cells that lie far enough in front of the centre to hold a hand.
    };

    void locate(const cv::Mat& depth, const cv::Mat& userMask, HandPoint& hand);
    Body analyzeBody() const;
    bool reachesOut(const Body& body) const;
    /// (0, 0, 0) if there is none.
    cv::Point3f findHandInZone(const cv::Rect& zone, const cv::Mat& depth, const cv::Mat& userMask);
    bool holdsSeparateObjects(const cv::Rect& zone) const;
    bool isMostlyBehind(const cv::Rect& zone, const cv::Point3f& hand, const cv::Mat& depth,
                        const cv::Mat& userMask) const;

    void drawDepthView(const cv::Mat& depth, const cv::Mat& userMask);
    void drawTopView(const Body& body);
    void showViews(const HandPoint& hand);

    TopView _grid;
    utils::ni::CoordConverter _converter{TopView::FOCAL_LENGTH, TopView::FOCAL_LENGTH};
    cv::Mat_<cv::Vec3b> _depthView;
    cv::Mat_<cv::Vec3b> _topView;
};

} // namespace qel::gesture_recognition
