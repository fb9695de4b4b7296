#pragma once

#include "middleware/Core.h"

namespace qel::segmentation_experimental {

/// Every pool task starts with this, so that its thread's time is put down to the segmentation.
inline void measureAsSegmentation()
{
    using namespace halvane::middleware;
    Core::updateCpuMeasurement(MeasureModule::Segmentation);
}

} // namespace qel::segmentation_experimental
