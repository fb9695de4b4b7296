/*
 * Splits depth images into connected components, measures each one and links it to the people of
 * the previous frame. A row-by-row scan fills a component where it first meets one, then walks the
 * finished runs, adding their points to a tally and casting votes between components and old
 * labels. Both entry points first draw a border one pixel wide into their images, which the scan
 * depends on to stop. Record 0 stands for pixels without a component, so real components count
 * from 1.
 */
#include "components/Components.h"

#include "components/PointTally.h"
#include "components/SpanFill.h"

#include <opencv2/imgproc.hpp>

#include <cassert>

namespace qel::segmentation {
namespace {

using utils::math::PointCloud;

void drawFrame(cv::Mat_<short>& image, short value)
{
    cv::rectangle(image, cv::Rect({}, image.size()), value);
}

// Drops the fraction towards zero: 12.9 becomes 12 and -12.9 becomes -12.
float wholeMillimetres(float length)
{
    return static_cast<float>(static_cast<int>(length));
}

/// One labelling of one frame. A component is filled when the scan first meets it, so the scan
/// always stands on finished runs and can gather their statistics in the same pass.
class Labelling {
public:
    /// Where there is no second image, `backgroundMatch` is `foreground` again.
    Labelling(const cv::Mat_<short>& foreground, const cv::Mat_<short>& backgroundMatch,
              const PreviousFrame& previous, const PointCloud& pointCloud, Components& components)
        : _foreground(foreground),
          _backgroundMatch(backgroundMatch),
          _previous(previous),
          _pointCloud(pointCloud),
          _components(cleared(components, foreground.size())),
          _foregroundFill(foreground, components.index),
          _backgroundFill(backgroundMatch, components.index),
          _tallies(1)
    {}

    void run()
    {
        for (int row = 1; row < _foreground.rows - 1; ++row)
            scanRow(row);
        // Records and tallies grow together in startComponent, so the same position means the same
        // component in both. Position 0 is skipped, as it has no points.
        for (size_t i = 1; i < _tallies.size(); ++i) {
            ComponentInfo& record = _components.records[i];
            record.pixelCount = _tallies[i].count;
            record.mean = _tallies[i].mean();
            record.box = _tallies[i].box;
        }
    }

private:
    // Keeps the length of componentOfLabel and resets just its votes. The caller must have sized
    // it beyond the largest previous label, because castVotes uses labels as positions without a
    // check.
    static Components& cleared(Components& components, cv::Size size)
    {
        components.index.create(size);
        components.index = 0;
        components.records.assign(1, {});
        std::fill(components.componentOfLabel.begin(), components.componentOfLabel.end(),
                  MajorityVote{});
        return components;
    }

    void scanRow(int row)
    {
        const short* foreground = _foreground[row];
        const short* backgroundMatch = _backgroundMatch[row];
        const int* index = _components.index[row];
        const int width = _foreground.cols;

        for (int column = 1; column < width - 1;) {
            // The foreground has priority: a pixel counts as background when its foreground value
            // is not positive but its background match is. With 0 and 1800 it seeds a background
            // component; with 0 and 0 it is skipped.
            const bool isBackground = foreground[column] <= 0;
            if (isBackground && backgroundMatch[column] <= 0) {
                ++column;
                continue;
            }
            if (index[column] == 0)
                startComponent(row * width + column, isBackground);

            cv::Range run(column, column + 1);
            // There is no test against the width. The loop ends at the right edge because the
            // border pixels belong to no component and keep index 0.
            while (index[run.end] == index[column])
                ++run.end;
            // The first pixel chooses the image from which the depths of the whole run are read.
            const short* depths = isBackground ? backgroundMatch : foreground;
            measureRun(index[column], depths, row, run);
            castVotes(index[column], depths, row, run);
            column = run.end;
        }
    }

    // The seed is the pixel's position counted row by row. The fill writes the new number into the
    // index, which is why scanRow can read it from there straight afterwards.
    void startComponent(int seed, bool isBackground)
    {
        ComponentInfo record;
        record.index = static_cast<int>(_components.records.size());
        record.isBackground = isBackground;
        (isBackground ? _backgroundFill : _foregroundFill).spanFill(seed, record.index);
        _components.records.push_back(record);
        _tallies.emplace_back();
    }

    void measureRun(int component, const short* depths, int row, cv::Range run)
    {
        PointTally tally = _tallies[component]; // A copy can stay in registers.
        for (int column = run.start; column < run.end; ++column) {
            const cv::Point3f point = _pointCloud.pointAt(column, row, depths[column]);
            tally.add({wholeMillimetres(point.x), wholeMillimetres(point.y), point.z});
        }
        _tallies[component] = tally;
    }

    // Votes go both ways, so that a merge or a split can be told from either side. If 300 pixels
    // of component 5 had label 2 and 40 had label 3, the component gets 300 votes for 2 and 40 for
    // 3, and labels 2 and 3 get 300 and 40 votes for component 5. A pixel whose depth no longer
    // fits the old surface does not vote.
    void castVotes(int component, const short* depths, int row, cv::Range run)
    {
        const uint16_t* labels = _previous.labels[row];
        const short* previousDepths = _previous.depth[row];
        for (int column = run.start; column < run.end; ++column) {
            const int label = labels[column];
            if (label != 0 && isSameSurface(depths[column], previousDepths[column])) {
                _components.records[component].previousLabel.cast(label);
                _components.componentOfLabel[label].cast(component);
            }
        }
    }

    const cv::Mat_<short>& _foreground;
    const cv::Mat_<short>& _backgroundMatch;
    const PreviousFrame& _previous;
    const PointCloud& _pointCloud;
    // Must stay declared above the two fills: its initialiser gives the index its size before they
    // receive it.
    Components& _components;
    SpanFill<int> _foregroundFill;
    SpanFill<int> _backgroundFill;
    std::vector<PointTally> _tallies; ///< By record.
};

} // namespace

void labelComponents(cv::Mat_<short>& foreground, cv::Mat_<short>& backgroundMatch,
                     const PreviousFrame& previous, const PointCloud& pointCloud,
                     Components& components)
{
    // Not positive, so the scan takes the border for neither foreground nor background. The
    // caller's two images are changed by this.
    constexpr short FRAME = -32767;
    drawFrame(foreground, FRAME);
    drawFrame(backgroundMatch, FRAME);
    Labelling(foreground, backgroundMatch, previous, pointCloud, components).run();
    // A lookup through index 0 thus answers background for pixels that no component claimed.
    components.records[0].isBackground = true;
}

void labelMotionComponents(cv::Mat_<short>& motion, const cv::Mat_<short>& background,
                           const PreviousFrame& previous, const PointCloud& pointCloud,
                           Components& components)
{
    drawFrame(motion, 0);
    // With the same image in both roles, a pixel that fails as foreground fails as background too,
    // so no background component can arise.
    Labelling(motion, motion, previous, pointCloud, components).run();

    // Counts, for each component, the pixels at which the background depth is known. A component
    // of 500 pixels with 450 over known background gets 450; pixels with index 0 are left out.
    for (int row = 0; row < motion.rows; ++row) {
        const int* index = components.index[row];
        const short* known = background[row];
        for (int column = 0; column < motion.cols; ++column) {
            if (index[column] != 0 && known[column] != 0)
                ++components.records[index[column]].backgroundPixelCount;
        }
    }
}

} // namespace qel::segmentation
