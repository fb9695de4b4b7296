#pragma once

#include "poseoptimization/model/Skeleton.h"

#include <array>
#include <memory>
#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The room in every parameter vector.
constexpr int MAX_PARAMETERS = 64;
using ParameterArray = std::array<double, MAX_PARAMETERS>;

enum ParameterType : int {
    TRANSLATION_X, ///< Of the root, in metres, so that it is of the size of an angle.
    TRANSLATION_Y,
    TRANSLATION_Z,
    ROOT_SCALE,
    LENGTH_SCALE,
    FIRST_ANGLE, ///< Radians.
    SECOND_ANGLE,
    THIRD_ANGLE ///< About the bone's own x axis.
};

/// The indices from `first` up to, but without, `end`.
struct IndexRange {
    int first = 0;
    int end = 0;
};

/// The types of one bone's parameters.
struct TypeRecord {
    int count = 0;
    std::array<ParameterType, 4> types{};
};

/// Gives the velocity of a point that moves with a parameter's bone: D (point, 1).
using Derivative = Eigen::Matrix<double, 3, 4>;
/// The derivative of one bone's position by each active parameter. Only the columns of its
/// ancestors' parameters mean anything.
using JointJacobian = Eigen::Matrix<double, 3, MAX_PARAMETERS>;

/// Maps between a model's pose and the vector that a solver works on.
///
/// Every parameter has a fixed *full* index. Those that are free to move, because their bone is
/// not locked and their bounds leave room, are *active*; `getParameters` numbers them, and an `x`
/// holds just these unless its comment says otherwise.
class SkeletonParameterization {
public:
    class AppliedPose;

    explicit SkeletonParameterization(std::shared_ptr<Skeleton> skeleton)
        : _skeleton(std::move(skeleton))
    {}
    virtual ~SkeletonParameterization() = default;

    // Between vector and model.

    /// Poses the model and computes all derivatives, unless an `AppliedPose` has; true if it did.
    virtual bool setParameters(const double* x, unsigned n) = 0;
    /// Selects the active parameters anew, and writes their stored values into `x`.
    virtual void getParameters(double* x) = 0;
    /// Takes the stored values, and `x`, from a model's pose. Only good as the start of a fit: away
    /// from the rest pose it is not the inverse of `apply`.
    virtual void readFromSkeleton(const Skeleton& skeleton, double* x) = 0;
    /// Poses the model. A bone without active parameters stays as it is.
    virtual void apply(const double* x, Skeleton& skeleton) = 0;
    /// As `apply`; then rolls an arm whose elbow bends the wrong way by half a turn, in `x` too.
    /// The global transforms are those from before the roll.
    virtual void applyCorrected(double* x, Skeleton& skeleton) = 0;
    /// Makes `x` the values from which the next selection starts.
    virtual void storeValues(const double* x) = 0;
    /// Replaces the scales in `x` by the model's.
    virtual void readScales(double* x) const = 0;

    // The last selection, and its derivatives at the last `setParameters`.

    /// By bone id.
    virtual const std::vector<JointJacobian>& getJointJacobians() const = 0;
    /// By active index.
    virtual const std::array<Derivative, MAX_PARAMETERS>& getDerivatives() const = 0;
    /// The active indices of the bone itself, then those of each of its ancestors up to the root.
    virtual const std::vector<IndexRange>& getActiveRanges(size_t bone) const = 0;
    /// The types within each of those ranges.
    virtual const std::vector<TypeRecord>& getActiveTypes(size_t bone) const = 0;
    virtual int getFullIndex(int activeIndex) const = 0;
    virtual int getParameterCount() const = 0;
    virtual int getActiveParameterCount() const = 0;
    /// The last `x` that was selected, set or stored, in `MAX_PARAMETERS` entries; null before any.
    virtual double* getCurrentParameters() = 0;
    /// By active index.
    virtual const double* getLowerBounds() const = 0;
    virtual const double* getUpperBounds() const = 0;

    // Bounds and locks, which take effect at the next selection.

    /// `fullX` holds `getParameterCount` values.
    virtual bool isInsideBounds(const double* fullX) const = 0;
    /// A bound of the root's translation is given in millimetres, and becomes its stored value too.
    virtual void setLowerBound(int fullIndex, double value) = 0;
    virtual void setUpperBound(int fullIndex, double value) = 0;
    /// Makes the root's present position its stored value.
    virtual void storeRootPosition() = 0;
    virtual void lockBone(size_t bone) = 0;
    /// Lifts all locks, and restores all bounds but those of the root's translation.
    virtual void resetBounds() = 0;
    virtual bool isBoneLocked(size_t bone) const = 0;
    virtual void lockRootScale() = 0;
    /// The special scales are the lengths of the two halves of the spine.
    virtual void lockSpecialScales() = 0;
    virtual void releaseSpecialScales() = 0;

protected:
    std::shared_ptr<Skeleton> _skeleton;
    bool _applied = false;
};

/// Holds the model at `x` for the length of one evaluation, so that the terms which it sums share
/// one pose and one set of derivatives.
class SkeletonParameterization::AppliedPose {
public:
    AppliedPose(SkeletonParameterization& parameterization, const double* x, unsigned n)
        : _applied(parameterization._applied), _isOutermost(parameterization.setParameters(x, n))
    {
        _applied = true;
    }
    ~AppliedPose() { _applied = !_isOutermost; }

    AppliedPose(const AppliedPose&) = delete;
    AppliedPose& operator=(const AppliedPose&) = delete;

private:
    bool& _applied;
    const bool _isOutermost;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
