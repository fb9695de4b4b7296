#pragma once

#include "io/Json.h"
#include "io/Xml.h"
#include "skeletonizer/BasicSkeletonizer.h"
#include "voting/PredictedPointsProvider.h"

namespace qel::skeletonization::skeletonizer {

/// What a skeletonizer needs to let pixels vote for joints.
struct RegressionParameters {
    SkeletonizerParts parts;
    std::shared_ptr<TableForest> forest;
    ForestStatistics statistics;
    /// Null if the forest has no trees, which the skeletonizers refuse.
    std::shared_ptr<BasicPredictedPointsProvider> pointsProvider;

    double scale = 0.5; ///< Samples per pixel of the normalised image, along each axis.

    /// A user of known height is scaled towards `meanHeight` millimetres, within these factors.
    float meanHeight = 1700;
    float minHeightScale = 0.85f;
    float maxHeightScale = 1.4f;

    bool useGPU = false; ///< Accepted, and without effect.
};

/// Reads the "Regression" keys of a skeletonizer's section, loads the forest and the statistics
/// that they name in `directory` (which ends with a slash), checks one against the other, and makes
/// the provider. A missing or short statistics file is a `std::ios_base::failure`.
RegressionParameters loadRegressionParameters(const SkeletonizerParts& parts,
                                              const std::string& directory,
                                              const utils::io::JsonNode& section);

/// The same from a "skeletonizer" element and its child "configuration". This format also sets the
/// reference depth of the pipeline's normaliser.
RegressionParameters loadRegressionParameters(const SkeletonizerParts& parts,
                                              const std::string& directory,
                                              const utils::io::XmlNode& skeletonizer);

} // namespace qel::skeletonization::skeletonizer
