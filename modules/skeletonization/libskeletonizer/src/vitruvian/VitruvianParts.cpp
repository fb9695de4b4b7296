/*
 * Loads everything a Vitruvian fit needs and then checks that the files belong together. Each file
 * may be well formed and still not suit the others, and the fit uses indices from one part in
 * another without testing them again. Any mismatch is thrown with the path of the file concerned.
 */
#include "vitruvian/VitruvianParts.h"

namespace qel::skeletonization::skeletonizer {
namespace {

void require(bool holds, const std::string& problem, const std::string& path)
{
    if (!holds)
        throw std::runtime_error(problem + ": " + path);
}

void checkAgreement(const VitruvianParts& parts, const VitruvianSkeletonizerFiles& files)
{
    require(parts.forest->treeCount() > 0, "The forest has no tree", files.treesFile);
    // Only the first tree is evaluated in a fit, and its leaf indices look up the records
    // directly.
    require(parts.codes.leafCount() >= parts.forest->tree(0).leafCount() &&
                parts.codes.jointCount() > 0,
            "Not every leaf of the first tree has a record", files.statisticsFile);

    const size_t vertexCount = parts.mesh.vertices.size();
    const auto isUsable = [&](uint16_t vertex) {
        return vertex == VitruvianMatchTable::NO_VERTEX || vertex < vertexCount;
    };
    // Mesh::subMesh indexes the vertices with these entries, so each must be below the vertex
    // count unless it means no match.
    require(std::all_of(parts.matchTable.table.begin(), parts.matchTable.table.end(), isUsable),
            "A match names a vertex that the mesh lacks", files.matchDataFile);

    const size_t boneCount = parts.skeleton.bones.size();
    require(boneCount >= VITRUVIAN_BONE_COUNT, "The skeleton has fewer than 12 bones",
            files.skeletonFile);
    // The prior's mean becomes the start vector of the fit, so its length must be that of this
    // skeleton's pose.
    require(parts.prior.mean.size() == pose_vector::sizeFor(boneCount),
            "The prior is not for " + std::to_string(boneCount) + " bones", files.priorDataFile);
    for (size_t bone = 0; bone < boneCount; ++bone) {
        // A rotation is divided by its length later on; isnormal refuses zero, infinite and NaN
        // lengths alike.
        require(std::isnormal(pose_vector::rotation(parts.prior.mean.data(), bone).squaredNorm()),
                "The prior has no rotation for bone " + std::to_string(bone), files.priorDataFile);
    }
}

} // namespace

void VitruvianParts::load(const VitruvianSkeletonizerFiles& files)
{
    prior.loadFromFile(files.priorDataFile);
    colorClasses.loadFromFile(files.classesFile);
    // The forest is built with the number of classes, so the classes have to be read first.
    forest.emplace(colorClasses.size()).loadFromFile(files.treesFile);
    auto statistics =
        utils::io::BinaryReader::open(files.statisticsFile, "Cannot open input stat file");
    codes.readDense(statistics);
    matchTable.loadFromFile(files.matchDataFile);

    skeletonLoader->setFileName(files.skeletonFile);
    require(skeletonLoader->load(&skeleton), "Cannot load skeleton file", files.skeletonFile);
    // The mesh only borrows the skeleton, so this object must stay where it is in memory
    // afterwards.
    mesh.skeleton = &skeleton;
    meshLoader->setFileName(files.meshFile);
    require(meshLoader->load(&mesh), "Cannot load mesh file", files.meshFile);
    // Comes last because it compares parts that must all be loaded.
    checkAgreement(*this, files);

    // The fit follows the data alone; the prior only says where it starts.
    energy.setPriorWeight(0);
    energy.setPriorMean(prior.mean);
    energy.setPriorMatrix(prior.matrix);
}

} // namespace qel::skeletonization::skeletonizer
