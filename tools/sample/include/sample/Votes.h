#pragma once

#include "sample/Forest.h"

namespace qel::sample {

/// Where `points`, of which there is at least one, lie densest: Gaussian mean shift with a
/// deviation of `bandwidth`, from the densest of them.
cv::Point3f findMode(const std::vector<cv::Point3f>& points, float bandwidth);

int countWithin(const std::vector<cv::Point3f>& points, const cv::Point3f& centre, float radius);

/// Writes "<prefix>#<tree>.bin": for each leaf, a vote for each of `TARGETS` on whose offset enough
/// of its samples agree. `settings` must outlive the result.
TreeConsumer votesWriter(const Settings& settings, const std::string& prefix);

} // namespace qel::sample
