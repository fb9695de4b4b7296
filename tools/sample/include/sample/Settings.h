#pragma once

#include "scene/RandomPeople.h"

#include <functional>
#include <vector>

namespace qel::sample {

/// Draws the people of a tree's images. Their position is drawn for them.
using Population = std::function<scene::Person(cv::RNG&)>;

struct Range {
    float low, high;

    float draw(cv::RNG& rng) const { return rng.uniform(low, high); }
};

/// Random people, seen at a heading within `degrees`.
inline Population turnedBy(Range degrees)
{
    return [degrees](cv::RNG& rng) {
        scene::Person person = scene::randomPerson(rng);
        person.heading = degrees.draw(rng);
        return person;
    };
}

struct ForestSettings {
    uint64_t seed;
    int imagesPerTree;
    int depth;                     ///< Levels; a tree takes 8 * 2^depth bytes.
    std::vector<Population> trees; ///< One for each tree.
};

/// Everything that shapes the generated files, apart from the tables of BodyParts.h.
/// Lengths are millimetres.
struct Settings {
    ForestSettings mainForest{1, 20000, 19, {3, scene::randomPerson}};
    /// One tree for each view of the angle skeletonizer: -40, 0 and 40 degrees.
    ForestSettings angleForest{
        2, 5000, 17, {turnedBy({-70, -10}), turnedBy({-30, 30}), turnedBy({10, 70})}};
    /// Shallow, because its leaves become the vertices of a mesh that is read from XML.
    ForestSettings vitruvianTree{3, 5000, 15, {scene::randomPerson}};

    // Images.
    cv::Size imageSize{320, 240};
    Range distance{2000, 3800};
    Range bearingDegrees{-12, 12}; ///< Of the person, from the optical axis.
    Range cameraHeight{600, 1700};
    Range aimHeight{800, 1200}; ///< Where the optical axis passes the person.
    float noise = 5;
    /// A real mask often leaks by a pixel into whatever lies behind the person.
    float leakingShare = 0.1f;
    Range leakDistance{300, 2000};
    int samplesPerImage = 400;

    // Trees.
    int smallestSplit = 20;     ///< A node with fewer samples is a leaf.
    int samplesPerSplit = 1500; ///< A split is chosen on at most this many.

    // Votes.
    int samplesPerLeaf = 200; ///< A leaf's votes are found on at most this many.
    float voteBandwidth = 50;
    float voteRadius = 70;     ///< An offset this near to a vote supports it.
    float leastSupport = 0.2f; ///< The share of a leaf's samples that a vote needs.

    // The Vitruvian mesh, whose vertices are found and supported like votes.
    float vertexRadius = 100;
    float leastVertexSupport = 0.5f;
};

} // namespace qel::sample
