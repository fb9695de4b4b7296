/*
 * Turns depth pixels into mesh vertices that each carry a colour code, by which
 * VitruvianMatchTable later finds the matching model vertex. The code comes either from the leaf
 * that a pixel reaches in the forest's first tree or from a ready-made colour image. Both ways end
 * in append, which sets the index and the direction of the z axis.
 */
#include "vitruvian/DepthMapMesh.h"

namespace qel::skeletonization::skeletonizer {
namespace {

// The three offsets of a vote serve here as a colour: dz is what the match table reads as red, dy
// as green and dx as blue.
ColourCode codeOf(const LeafJointVote& record)
{
    return {static_cast<uint8_t>(record.dz), static_cast<uint8_t>(record.dy),
            static_cast<uint8_t>(record.dx)};
}

/// Calls `visit` with the projective point and the colour of every masked pixel.
template <typename Visit>
void forEachMasked(const cv::Mat& depth, const cv::Mat& colour, const cv::Mat& mask, Visit visit)
{
    for (int y = 0; y < depth.rows; ++y) {
        for (int x = 0; x < depth.cols; ++x) {
            if (!mask.at<uint8_t>(y, x))
                continue;
            const auto& bytes = colour.at<cv::Vec3b>(y, x);
            // The first channel is taken as red, so the image must be in RGB order and not in
            // OpenCV's usual BGR.
            visit(cv::Point3f(x, y, depth.at<uint16_t>(y, x)), {bytes[0], bytes[1], bytes[2]});
        }
    }
}

} // namespace

void DepthMapMesh::build(const cv::Mat& depth, const cv::Mat& mask,
                         const VitruvianPredictor& predictor, int step)
{
    cv::Mat normalizedDepth, normalizedMask;
    predictor.normalizer->normalize(depth, mask, normalizedDepth, normalizedMask, nullptr, {}, 0);
    _samples.take(normalizedDepth, normalizedMask, step, *predictor.normalizer, *_converter);
    // One leaf per sampled pixel, in the same order, so that leaf k and point k below belong
    // together.
    predictor.forest->tree(0).evaluateLeafIndices(_samples.paddedDepth, _samples.pixels, _leaves);

    vertices.clear();
    vertices.reserve(_leaves.size());
    for (size_t k = 0; k < _leaves.size(); ++k)
        append(_samples.points[k], codeOf(predictor.codes->leafJointVote(_leaves[k], 0)));
}

void DepthMapMesh::buildFromColour(const cv::Mat& depth, const cv::Mat& colour, const cv::Mat& mask)
{
    vertices.clear();
    forEachMasked(depth, colour, mask, [&](const cv::Point3f& pixel, const ColourCode& code) {
        append(_converter->projectiveToRealWorld(pixel), code);
    });
}

void DepthMapMesh::buildSampled(const cv::Mat& depth, const cv::Mat& colour, const cv::Mat& mask)
{
    vertices.clear();
    // The pixels here are normalised ones, so they go back through the normalizer before the
    // converter.
    forEachMasked(depth, colour, mask, [&](const cv::Point3f& pixel, const ColourCode& code) {
        // The upper bound is exclusive: the draw is 0 or 1, and about half of the pixels stay.
        if (_random.uniform(0, 2) == 0)
            append(_converter->projectiveToRealWorld(_normalizer->denormalizePoint(pixel)), code);
    });
}

// The copies follow the order of `indices` and keep the index they had in this mesh.
DepthMapMesh DepthMapMesh::subMesh(const std::vector<size_t>& indices) const
{
    DepthMapMesh part;
    part.vertices.reserve(indices.size());
    for (const size_t index : indices)
        part.vertices.push_back(vertices[index]);
    return part;
}

void DepthMapMesh::append(const cv::Point3f& realWorld, const ColourCode& colour)
{
    // Depth grows away from the camera, but the mesh looks down negative z: a point at depth 2000
    // gets z = -2000.
    const Eigen::Vector3d position(realWorld.x, realWorld.y, -realWorld.z);
    vertices.push_back({static_cast<int>(vertices.size()), colour, position, position});
}

} // namespace qel::skeletonization::skeletonizer
