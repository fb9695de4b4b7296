#pragma once

#include "components/Components.h"
#include "segmentation_interface/HumanInfo.h"

#include <vector>

namespace qel::segmentation {

// People stand side by side and never on top of each other, so they are told apart as seen from
// above: by x and z. Lengths are in millimetres, areas in square millimetres.

/// The area that two boxes share, with their corners rounded to whole millimetres: 0 if they only
/// touch, -1 if they are apart.
float boxOverlapXZ(const BoundingBox& a, const BoundingBox& b);

float boxAreaXZ(const BoundingBox& box);

float distanceXZ(const cv::Point3f& a, const cv::Point3f& b);

/// True on the border too.
bool containsXZ(const BoundingBox& box, const cv::Point3f& point);

/// The larger of the overlaps of `box` with the person's box and with their previous one.
float recentOverlapXZ(const HumanInfo& human, const BoundingBox& box);

/// The one of `humans` on whose footprint most of `component` lies, such as legs that a table has
/// cut off; null if there is none.
HumanInfo* findOwnerByFootprint(const std::vector<HumanInfo*>& humans,
                                const ComponentInfo& component);

/// Whether `component` is near enough to be a limb of the person.
bool isWithinReach(const HumanInfo& human, const ComponentInfo& component);

} // namespace qel::segmentation
