#pragma once

#include "components/Foreground.h"

#include <opencv2/core.hpp>

#include <cassert>
#include <vector>

namespace qel::segmentation {

/// Fills the depth-connected components of one image, a horizontal run at a time. Two pixels side
/// by side or one above the other are connected if both have a depth and show the same surface.
/// Pixels are addressed by their position in row-major order.
template <typename Index>
class SpanFill {
public:
    /// Both images are continuous, of one size, and must outlive the fill. `index` is 0 where a
    /// pixel has no component yet. The outermost pixels of `depth` must not be positive: they stop
    /// the fill, which checks no bounds.
    SpanFill(const cv::Mat_<short>& depth, cv::Mat_<Index>& index)
        : _depth(depth[0]), _index(index[0]), _width(depth.cols)
    {
        assert(depth.isContinuous() && index.isContinuous() && depth.size() == index.size());
    }

    /// Gives `label` to the component of the pixel `seed`.
    void spanFill(int seed, Index label)
    {
        fillRun(seed, label);
        while (!_pending.empty()) {
            const cv::Range span = _pending.back();
            _pending.pop_back();
            spreadFrom(span, -_width, label);
            spreadFrom(span, _width, label);
        }
    }

private:
    bool canStep(int from, int to) const
    {
        return _index[to] == 0 && _depth[to] > 0 && isSameSurface(_depth[from], _depth[to]);
    }

    cv::Range fillRun(int seed, Index label)
    {
        cv::Range run(seed, seed + 1);
        while (canStep(run.start, run.start - 1))
            --run.start;
        while (canStep(run.end - 1, run.end))
            ++run.end;
        std::fill(_index + run.start, _index + run.end, label);
        _pending.push_back(run);
        return run;
    }

    /// Starts runs in the row that lies `offset` positions from `span`. The pixel that ended a run
    /// is not tried again from this span, so one that hangs on by this span alone stays apart.
    void spreadFrom(cv::Range span, int offset, Index label)
    {
        const int end = span.end + offset;
        for (int position = span.start + offset; position < end; ++position) {
            if (canStep(position - offset, position))
                position = fillRun(position, label).end;
        }
    }

    const short* _depth;
    Index* _index;
    int _width;
    std::vector<cv::Range> _pending; ///< Filled runs whose neighbouring rows are still to be tried.
};

} // namespace qel::segmentation
