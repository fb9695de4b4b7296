#pragma once

#include "colorclasses/ColorClasses.h"
#include "vitruvian/DepthMapMesh.h"
#include "vitruvian/FastVitruvianEnergyFunction.h"
#include "vitruvian/PriorData.h"
#include "vitruvian/XMLMeshLoader.h"
#include "vitruvian/XMLSkeletonLoader.h"

#include <memory>

namespace qel::skeletonization::skeletonizer {

/// The bones that a Vitruvian model must begin with. A limb runs along its bone's y axis.
enum VitruvianBone : int {
    ROOT_BONE,
    WAIST_BONE,
    THIGH_BONE_A,
    SHIN_BONE_A,
    THIGH_BONE_B,
    SHIN_BONE_B,
    TORSO_BONE,
    NECK_BONE,
    UPPER_ARM_BONE_A,
    FOREARM_BONE_A,
    UPPER_ARM_BONE_B,
    FOREARM_BONE_B,
    VITRUVIAN_BONE_COUNT
};

struct VitruvianSkeletonizerFiles {
    // Full paths.
    std::string classesFile;
    std::string treesFile;
    std::string statisticsFile;
    std::string meshFile;
    std::string skeletonFile;
    std::string matchDataFile;
    std::string priorDataFile;

    bool perUserMemory = true; ///< A user's fit starts from their last pose.
    const utils::ni::CoordConverter* coordConverter = nullptr; ///< Must outlive the manifold.
};

/// Everything that a fit works with. The parts point at each other, so the record stays in place.
struct VitruvianParts {
    /// Reads the files, and throws if one is damaged or they do not belong together.
    void load(const VitruvianSkeletonizerFiles& files);

    // Set by the caller, for the format of its model files.
    std::unique_ptr<AbstractMeshLoader<Mesh>> meshLoader;
    std::unique_ptr<AbstractSkeletonLoader> skeletonLoader;

    utils::normalization::DepthMapNormalizer normalizer{
        static_cast<float>(utils::ni::REFERENCE_FOCAL_LENGTH)};
    utils::colorclasses::ColorClasses colorClasses;
    std::optional<classification::bodyclassifier::TableForest> forest;
    TreeStatistics codes;
    VitruvianMatchTable matchTable;
    VitruvianSkeleton skeleton;
    Mesh mesh;
    PriorData prior;
    VitruvianEnergy energy;
};

} // namespace qel::skeletonization::skeletonizer
