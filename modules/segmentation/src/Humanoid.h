#pragma once

#include "math/PointCloud.h"

namespace qel::segmentation {

/// The space in which a body can be seen. The variants are offered it; none of them consults it.
struct Humanoid {
    const utils::math::PointCloud* pointCloud = nullptr; ///< Outlives this.
    float maxDistance = 0;                               ///< Millimetres.
};

} // namespace qel::segmentation
