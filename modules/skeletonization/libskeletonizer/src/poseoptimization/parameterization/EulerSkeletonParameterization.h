#pragma once

#include "poseoptimization/parameterization/SkeletonParameterization.h"

#include <optional>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// A translation and a scale for the root; a length scale and up to three angles for each other
/// bone. The angles replace a bone's rest rotation: with all three active it becomes
/// Ry(-first) Rz(-second) Rx(-third), and with fewer Rz(-first) Ry(-second) Rx(-third).
///
/// The derivatives are exact while all scales are fixed at 1, as the default bounds have them.
class EulerSkeletonParameterization final : public SkeletonParameterization {
public:
    /// Throws `std::invalid_argument` for a model of fewer than `MODEL_BONE_COUNT` bones. Any
    /// further bones get no parameters.
    explicit EulerSkeletonParameterization(std::shared_ptr<Skeleton> skeleton);

    bool setParameters(const double* x, unsigned n) override;
    void getParameters(double* x) override;
    void readFromSkeleton(const Skeleton& skeleton, double* x) override;
    void apply(const double* x, Skeleton& skeleton) override;
    void applyCorrected(double* x, Skeleton& skeleton) override;
    void storeValues(const double* x) override;
    void readScales(double* x) const override;

    const std::vector<JointJacobian>& getJointJacobians() const override { return _jointJacobians; }
    const std::array<Derivative, MAX_PARAMETERS>& getDerivatives() const override
    {
        return _derivatives;
    }
    const std::vector<IndexRange>& getActiveRanges(size_t bone) const override
    {
        return _activeRanges[bone];
    }
    const std::vector<TypeRecord>& getActiveTypes(size_t bone) const override
    {
        return _activeTypes[bone];
    }
    int getFullIndex(int activeIndex) const override { return _activeToFull[activeIndex]; }
    int getParameterCount() const override { return PARAMETER_COUNT; }
    int getActiveParameterCount() const override { return _activeCount; }
    double* getCurrentParameters() override { return _parameters ? _parameters->data() : nullptr; }
    const double* getLowerBounds() const override { return _activeLower.data(); }
    const double* getUpperBounds() const override { return _activeUpper.data(); }

    bool isInsideBounds(const double* fullX) const override;
    void setLowerBound(int fullIndex, double value) override { setBound(_lower, fullIndex, value); }
    void setUpperBound(int fullIndex, double value) override { setBound(_upper, fullIndex, value); }
    void storeRootPosition() override;
    void lockBone(size_t bone) override;
    void resetBounds() override;
    bool isBoneLocked(size_t bone) const override { return _lockedBones[bone]; }
    void lockRootScale() override;
    void lockSpecialScales() override;
    void releaseSpecialScales() override;

private:
    /// The last six belong to no bone.
    static constexpr int PARAMETER_COUNT = 59;

    void selectOwnParameters(size_t bone);
    void inheritSelection(const Bone& bone);
    void remember(const double* x);
    ParameterType activeType(int activeIndex) const;
    std::optional<int> findActive(size_t bone, ParameterType type) const;

    void applyToRoot(const double* x, Bone& root) const;
    void applyToBone(const double* x, Bone& bone);
    void rollUpperArm(double* x, Bone& upperArm) const;

    void computeRootDerivatives();
    void computeBoneDerivatives(const Bone& bone);
    void computeJointJacobian(const Bone& joint);
    void setSubtreeJacobian(int activeIndex, const Bone& bone, const Eigen::Vector3d& velocity);

    void setBound(ParameterArray& bounds, int fullIndex, double value);
    void pin(int fullIndex);

    // By bone id.
    std::vector<IndexRange> _fullRanges;
    std::vector<bool> _lockedBones;
    std::vector<std::vector<IndexRange>> _activeRanges;
    std::vector<std::vector<TypeRecord>> _activeTypes;
    std::vector<JointJacobian> _jointJacobians;

    // By full index.
    ParameterArray _lower{};
    ParameterArray _upper{};
    ParameterArray _values{};

    // By active index.
    int _activeCount = 0;
    std::array<int, MAX_PARAMETERS> _activeToFull{};
    ParameterArray _activeLower{};
    ParameterArray _activeUpper{};
    std::optional<ParameterArray> _parameters;
    /// About which a growing angle turns its bone at the last `apply`, in the parent's frame.
    std::array<Eigen::Vector3d, MAX_PARAMETERS> _axes;
    std::array<Derivative, MAX_PARAMETERS> _derivatives;

    // Ids of bones other than the root.
    std::vector<size_t> _activeBones;      ///< With any active parameter.
    std::vector<size_t> _activeScaleBones; ///< With an active length scale.
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
