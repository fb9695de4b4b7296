#pragma once

namespace qel::halvane::middleware {

enum class MeasureModule { Default, Segmentation, Skeletonization, HandTracker, GestureRecognizer };

/// The place where a build with CPU accounting would keep its books. This build keeps none.
struct Core {
    /// Says which module the calling thread is about to work for. Safe from any thread at any
    /// time, the exit of the process included.
    static void updateCpuMeasurement(MeasureModule) {}
};

} // namespace qel::halvane::middleware
