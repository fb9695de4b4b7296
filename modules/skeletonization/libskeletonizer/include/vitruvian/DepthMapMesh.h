#pragma once

#include "bodyclassifier/RegressionStatistics.h"
#include "bodyclassifier/TableForest.h"
#include "skeletonizer/UserSamples.h"
#include "vitruvian/BasicMesh.h"

namespace qel::skeletonization::skeletonizer {

/// What tells a depth pixel's colour code. All three are borrowed.
struct VitruvianPredictor {
    classification::bodyclassifier::TableForest* forest; ///< Only its first tree is used.
    /// Dense. The low bytes of dz, dy and dx in a leaf's first record are its red, green and blue.
    const TreeStatistics* codes;
    utils::normalization::DepthMapNormalizer* normalizer;
};

/// One user's depth pixels as points of the model frame, each with a colour code. Depth maps are
/// CV_16U in millimetres, masks CV_8U, and colour images CV_8UC3.
class DepthMapMesh : public BasicMesh {
public:
    /// A mesh that only holds vertices, and cannot be built.
    DepthMapMesh() = default;
    /// Both must outlive the mesh.
    DepthMapMesh(const utils::ni::CoordConverter* converter,
                 const utils::normalization::AbstractDepthMapNormalizer* normalizer)
        : _converter(converter), _normalizer(normalizer)
    {}

    /// From every `step`th row and column of the normalised user, with predicted codes.
    void build(const cv::Mat& depth, const cv::Mat& mask, const VitruvianPredictor& predictor,
               int step);
    /// From every masked pixel, with the codes that an image gives.
    void buildFromColour(const cv::Mat& depth, const cv::Mat& colour, const cv::Mat& mask);
    /// The same from a random half of the pixels, of images that the normaliser made last.
    void buildSampled(const cv::Mat& depth, const cv::Mat& colour, const cv::Mat& mask);

    DepthMapMesh subMesh(const std::vector<size_t>& indices) const;

private:
    void append(const cv::Point3f& realWorld, const ColourCode& colour);

    const utils::ni::CoordConverter* _converter = nullptr;
    const utils::normalization::AbstractDepthMapNormalizer* _normalizer = nullptr;
    UserSamples _samples;
    std::vector<int> _leaves;
    cv::RNG _random;
};

} // namespace qel::skeletonization::skeletonizer
