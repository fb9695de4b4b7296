/*
 * Merges pixel runs into regions through parent links, then paints each region that is large
 * enough with its own label; sizes and labels count at the roots only.
 */
#include "preprocessing/DSUFloodFiller.h"

#include <utility>

namespace qel::segmentation_experimental {

int DSUFloodFiller::find(int run)
{
    int root = run;
    while (_runs[root].parent != root)
        root = _runs[root].parent;
    // Points each run on the path straight at the root, which keeps later searches short.
    while (run != root)
        run = std::exchange(_runs[run].parent, root);
    return root;
}

void DSUFloodFiller::unite(int a, int b)
{
    int larger = find(a);
    int smaller = find(b);
    if (larger == smaller)
        return;
    if (_runs[larger].size < _runs[smaller].size)
        std::swap(larger, smaller);
    _runs[smaller].parent = larger;
    _runs[larger].size += _runs[smaller].size;
}

int DSUFloodFiller::paintRegions(cv::Mat1w& labels, int minSize, int firstLabel)
{
    labels = 0;
    int regionCount = 0;
    for (const Run& run : _runs) {
        Run& root = _runs[find(run.parent)];
        if (root.size <= minSize)
            continue;
        // A label of 0 marks a root not yet numbered, so `firstLabel` must not be 0.
        if (root.label == 0)
            root.label = firstLabel + regionCount++;
        std::fill(labels[run.row] + run.first, labels[run.row] + run.last + 1, root.label);
    }
    return regionCount;
}

} // namespace qel::segmentation_experimental
