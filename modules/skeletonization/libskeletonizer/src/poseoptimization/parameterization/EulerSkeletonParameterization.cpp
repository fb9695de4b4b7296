/*
 * Decides which parameters a solver may move, and carries values between its vector, the stored
 * values and the model. Bounds, locks and stored values are kept by full index, while a solver's
 * `x` is numbered by the last selection and translated through `_activeToFull`. `getParameters`
 * rebuilds that numbering, so an `x` from before it must be stored first and not be used
 * afterwards. Locks close in on the stored values, which therefore have to be current before a
 * lock is set.
 */
#include "poseoptimization/parameterization/EulerSkeletonParameterization.h"

#include "poseoptimization/parameterization/EulerParameters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

/// The play that a locked parameter is left with, either way.
constexpr double LOCK_DELTA = 1e-4;
constexpr BoneId SPINE[] = {UPPER_SPINE, LOWER_SPINE};

/// The angles (A, B, C) of `r` = Rz(A) Ry(B) Rx(C), with A between 0 and pi.
Eigen::Vector3d decompose(const Eigen::Matrix3d& r)
{
    // Both arguments carry the factor cos(B). If it is negative, `a` comes out half a turn away,
    // which describes the same rotation with different B and C. At B = 90 degrees both are 0, so A
    // becomes 0 and C takes up the remaining turn.
    double a = std::atan2(r(1, 0), r(0, 0));
    double cosB = std::hypot(r(2, 1), r(2, 2));
    // Adding pi to A and negating cos(B) keeps the rotation, as B and C below follow from the new
    // A. For example, (-30, 10, 0) degrees becomes (150, 170, 180).
    if (a < 0) {
        a += CV_PI;
        cosB = -cosB;
    }
    const double sinA = std::sin(a);
    const double cosA = std::cos(a);
    // The last two arguments reduce to sin(C) and cos(C) without a division by cos(B), so C stays
    // defined where that is 0.
    return {a, std::atan2(-r(2, 0), cosB),
            std::atan2(sinA * r(0, 2) - cosA * r(1, 2), cosA * r(1, 1) - sinA * r(0, 1))};
}

double readValue(const Bone& bone, ParameterType type)
{
    // The type doubles as an index: translations are 0 to 2, and subtracting `FIRST_ANGLE` maps
    // the angles to 0 to 2.
    if (isTranslation(type))
        return bone.getOffset()[type] / MM_PER_TRANSLATION_UNIT;
    if (isAngle(type))
        return decompose(bone.getLocalTransform().linear())[type - FIRST_ANGLE];
    return bone.getScale();
}

} // namespace

EulerSkeletonParameterization::EulerSkeletonParameterization(std::shared_ptr<Skeleton> skeleton)
    : SkeletonParameterization(std::move(skeleton))
{
    const size_t boneCount = _skeleton->getBoneCount();
    // Checked before the table's bone ids are used as indices into vectors of `boneCount` entries.
    if (boneCount < MODEL_BONE_COUNT)
        throw std::invalid_argument("the model has fewer than 24 bones");

    _fullRanges.resize(boneCount);
    for (int index = 0; index < EULER_PARAMETER_COUNT; ++index) {
        const EulerParameter& parameter = EULER_PARAMETERS[index];
        IndexRange& range = _fullRanges[parameter.bone];
        // An end of 0 marks a bone not met yet, since a filled range ends at 1 or more.
        // `UPPER_ARM_A`, at indices 5 to 8, starts as {5, 6} and grows to {5, 9}.
        range = {range.end == 0 ? index : range.first, index + 1};
        // The root's translation needs its bounds from here, because `resetBounds` starts after
        // it.
        _lower[index] = parameter.lower;
        _upper[index] = parameter.upper;
        _values[index] = parameter.type == LENGTH_SCALE ? 1 : 0;
    }
    resetBounds();

    _activeRanges.resize(boneCount);
    _activeTypes.resize(boneCount);
    for (size_t id = 0; id < boneCount; ++id) {
        // One slot for the bone and one for each ancestor. The hierarchy fixes these sizes, so
        // later selections just overwrite the slots.
        for (const Bone* bone = _skeleton->getBone(id); bone; bone = bone->getParent()) {
            _activeRanges[id].emplace_back();
            _activeTypes[id].emplace_back();
        }
    }
    // Eigen leaves fixed-size matrices uninitialised, so they are cleared for readers that come
    // before the first evaluation.
    _jointJacobians.assign(boneCount, JointJacobian::Zero());
    _derivatives.fill(Derivative::Zero());
    _axes.fill(Eigen::Vector3d::Zero());
}

// Selection.

void EulerSkeletonParameterization::getParameters(double* x)
{
    _activeCount = 0;
    _activeBones.clear();
    _activeScaleBones.clear();
    for (const Bone* bone : _skeleton->getInnerBones())
        selectOwnParameters(bone->getId());
    // Locked bones too: they move with their ancestors, whose indices have just changed.
    for (size_t id = 0; id < _skeleton->getBoneCount(); ++id)
        inheritSelection(*_skeleton->getBone(id));

    for (int index = 0; index < _activeCount; ++index)
        x[index] = _values[_activeToFull[index]];
    remember(x);
}

void EulerSkeletonParameterization::selectOwnParameters(size_t bone)
{
    const int first = _activeCount;
    TypeRecord selected;
    for (int full = _fullRanges[bone].first; full < _fullRanges[bone].end; ++full) {
        // A pinned parameter has room of 2 * LOCK_DELTA and is left out; the third delta keeps
        // rounding from letting it in.
        const bool hasRoom = _upper[full] - _lower[full] > 3 * LOCK_DELTA;
        if (_lockedBones[bone] || !hasRoom)
            continue;
        _activeLower[_activeCount] = _lower[full];
        _activeUpper[_activeCount] = _upper[full];
        _activeToFull[_activeCount++] = full;
        // The array holds four types, and no bone has more than four entries in the table.
        selected.types[selected.count++] = EULER_PARAMETERS[full].type;
    }
    // With nothing selected, both ends are equal and the range is empty.
    _activeRanges[bone].front() = {first, _activeCount};
    _activeTypes[bone].front() = selected;

    if (bone != ROOT && selected.count > 0) {
        _activeBones.push_back(bone);
        // The length scale leads its bone's entries, so if it is active it is the first one
        // selected.
        if (selected.types.front() == LENGTH_SCALE)
            _activeScaleBones.push_back(bone);
    }
}

void EulerSkeletonParameterization::inheritSelection(const Bone& bone)
{
    // Level 0 is the bone's own slot. The ancestors' own slots must already be final, which is why
    // this runs in a second pass.
    size_t level = 1;
    for (const Bone* above = bone.getParent(); above; above = above->getParent(), ++level) {
        _activeRanges[bone.getId()][level] = _activeRanges[above->getId()].front();
        _activeTypes[bone.getId()][level] = _activeTypes[above->getId()].front();
    }
}

void EulerSkeletonParameterization::remember(const double* x)
{
    if (!_parameters)
        _parameters.emplace();
    // `x` may be the pointer that `getCurrentParameters` gave out, and `std::copy_n` must not copy
    // a range onto itself. Entries past the active count keep their old contents.
    if (x != _parameters->data())
        std::copy_n(x, _activeCount, _parameters->begin());
}

std::optional<int> EulerSkeletonParameterization::findActive(size_t bone, ParameterType type) const
{
    const IndexRange own = _activeRanges[bone].front();
    for (int index = own.first; index < own.end; ++index) {
        if (EULER_PARAMETERS[_activeToFull[index]].type == type)
            return index;
    }
    return std::nullopt;
}

// Stored values.

void EulerSkeletonParameterization::readFromSkeleton(const Skeleton& skeleton, double* x)
{
    // The bones' inactive parameters as well, or one that is freed later would start from the
    // previous user's pose.
    for (int full = _fullRanges[ROOT].end; full < EULER_PARAMETER_COUNT; ++full) {
        const EulerParameter& parameter = EULER_PARAMETERS[full];
        _values[full] = readValue(*skeleton.getBone(parameter.bone), parameter.type);
    }
    for (int index = 0; index < _activeCount; ++index) {
        const int full = _activeToFull[index];
        // An inactive root parameter is not read, so a position given by `setBound` or
        // `storeRootPosition` survives.
        if (EULER_PARAMETERS[full].bone == ROOT)
            _values[full] = readValue(*skeleton.getBone(ROOT), EULER_PARAMETERS[full].type);
        x[index] = _values[full];
    }
}

void EulerSkeletonParameterization::readScales(double* x) const
{
    for (int index = 0; index < _activeCount; ++index) {
        const EulerParameter& parameter = EULER_PARAMETERS[_activeToFull[index]];
        // Other entries of `x` keep their values.
        if (parameter.type == ROOT_SCALE || parameter.type == LENGTH_SCALE)
            x[index] = _skeleton->getBone(parameter.bone)->getScale();
    }
}

void EulerSkeletonParameterization::storeValues(const double* x)
{
    // Inactive parameters keep their earlier values.
    for (int index = 0; index < _activeCount; ++index)
        _values[_activeToFull[index]] = x[index];
    remember(x);
}

void EulerSkeletonParameterization::storeRootPosition()
{
    // Neither the bounds nor the current `x` change; the next selection hands these values out if
    // they are active.
    for (const ParameterType axis : {TRANSLATION_X, TRANSLATION_Y, TRANSLATION_Z})
        _values[axis] = readValue(*_skeleton->getBone(ROOT), axis);
}

// Bounds and locks.

bool EulerSkeletonParameterization::isInsideBounds(const double* fullX) const
{
    for (int full = 0; full < PARAMETER_COUNT; ++full) {
        // The margin admits values at, or rounded just past, a bound: a scale fixed at 1 passes at
        // 1.00005 and fails at 1.0002. The negated form also rejects NaN.
        if (!(_lower[full] - LOCK_DELTA < fullX[full] && fullX[full] < _upper[full] + LOCK_DELTA))
            return false;
    }
    return true;
}

void EulerSkeletonParameterization::setBound(ParameterArray& bounds, int fullIndex, double value)
{
    // Both bounds write the stored value, so the later call decides it: 1000 and then 2000 leaves
    // 2.
    if (fullIndex <= TRANSLATION_Z)
        bounds[fullIndex] = _values[fullIndex] = value / MM_PER_TRANSLATION_UNIT;
    else
        bounds[fullIndex] = value;
}

void EulerSkeletonParameterization::resetBounds()
{
    _lockedBones.assign(_skeleton->getBoneCount(), false);
    for (int full = ROOT_SCALE; full < PARAMETER_COUNT; ++full) {
        // The indices past the table get infinite bounds from the default entry, so any finite
        // value passes there in `isInsideBounds`.
        const EulerParameter parameter =
            full < EULER_PARAMETER_COUNT ? EULER_PARAMETERS[full] : EulerParameter{};
        _lower[full] = parameter.lower;
        _upper[full] = parameter.upper;
    }
}

void EulerSkeletonParameterization::pin(int fullIndex)
{
    // Centred on the stored value, not on the model's present one: 0.5 gives 0.4999 to 0.5001.
    _lower[fullIndex] = _values[fullIndex] - LOCK_DELTA;
    _upper[fullIndex] = _values[fullIndex] + LOCK_DELTA;
}

void EulerSkeletonParameterization::lockBone(size_t bone)
{
    // The flag alone bars selection; pinning also makes `isInsideBounds` reject vectors that stray
    // from the locked values. A bone without parameters has an empty range, so just its flag is
    // set.
    _lockedBones[bone] = true;
    for (int full = _fullRanges[bone].first; full < _fullRanges[bone].end; ++full)
        pin(full);
}

void EulerSkeletonParameterization::lockRootScale()
{
    pin(ROOT_SCALE);
}

void EulerSkeletonParameterization::lockSpecialScales()
{
    // The first full index of either spine bone is its length scale.
    for (const BoneId bone : SPINE)
        pin(_fullRanges[bone].first);
}

void EulerSkeletonParameterization::releaseSpecialScales()
{
    constexpr double SHORTEST = 0.2;
    constexpr double LONGEST = 1.5;
    // The lock flag is not lifted, so a spine bone locked by `lockBone` stays out of the selection
    // in spite of its wider bounds.
    for (const BoneId bone : SPINE) {
        _lower[_fullRanges[bone].first] = SHORTEST;
        _upper[_fullRanges[bone].first] = LONGEST;
    }
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
