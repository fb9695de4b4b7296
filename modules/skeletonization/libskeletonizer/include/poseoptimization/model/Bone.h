#pragma once

#include <Eigen/Geometry>
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The rotation that lies nearest to `matrix`; it takes the scale out of a scaled rotation.
Eigen::Matrix3d nearestRotation(const Eigen::Matrix3d& matrix);

/// The rotation by `radians` about `axis`, which is trusted to have length 1.
inline Eigen::Matrix3d rotationAbout(const Eigen::Vector3d& axis, double radians)
{
    return Eigen::AngleAxisd(radians, axis).toRotationMatrix();
}

/// One bone of the model that is fitted to a user. Lengths are in millimetres, and global
/// transforms lead into the camera's frame. Parent and children belong to the same `Skeleton`.
class Bone {
public:
    Bone() { init(); }

    /// Makes this a bone without a parent, of length and scale 1, at the origin.
    void init();

    int64_t getId() const { return _id; }
    void setId(int64_t id) { _id = id; }

    Bone* getParent() const { return _parent; } ///< Null for the root.
    void setParent(Bone* parent) { _parent = parent; }
    void addChild(Bone* child) { _children.push_back(child); }
    size_t getChildCount() const { return _children.size(); }
    Bone* getChild(size_t index) const { return _children[index]; }
    const std::vector<Bone*>& getChildren() const { return _children; }
    /// The first child, whose position is the joint at the end of this bone. There must be one.
    Bone& getTip() const { return *_children.front(); }

    // Shape.

    /// Along the bone, in its own frame.
    const Eigen::Vector3d& getDirection() const { return _direction; }
    void setDirection(const Eigen::Vector3d& direction) { _direction = direction; }
    double getLength() const { return _length; }
    /// Moves every child to that distance along this bone's direction.
    void setLength(double length);
    double getScale() const { return _scale; }
    /// The root's scale enlarges the whole model; any other bone's only its reference length.
    void setScale(double scale);
    /// Calls the bone's present length scale 1.
    void resetScale();

    // Pose. Global transforms are those of the last update.

    /// The bone's position in its parent's frame; for the root, in the camera's.
    Eigen::Vector3d getOffset() const { return _localTransform.translation(); }
    void setOffset(double x, double y, double z) { setOffset({x, y, z}); }
    void setOffset(const Eigen::Vector3d& offset) { _localTransform.translation() = offset; }
    void setLocalRotation(const Eigen::Matrix3d& rotation) { _localTransform.linear() = rotation; }
    const Eigen::Affine3d& getLocalTransform() const { return _localTransform; }
    const Eigen::Affine3d& getGlobalTransform() const { return _globalTransform; }
    Eigen::Vector3d getPosition() const { return _globalTransform.translation(); }
    /// The global rotation without the root's scale, as a skeleton record holds it.
    cv::Matx33f getOrientation() const;

    /// Follows the parent's global transform.
    void updateTransform();
    /// The same for this bone and everything below it.
    void updateTransforms();
    /// A rigid inverse, which takes no account of the root's scale.
    const Eigen::Affine3d& computeInverseGlobalTransform();

    // Rest pose.

    /// Takes the present pose for the rest pose.
    void storeRest();
    const Eigen::Vector3d& getRestOffset() const { return _restOffset; }
    const Eigen::Matrix3d& getRestRotation() const { return _restRotation; }
    const Eigen::Affine3d& getInverseRestTransform() const { return _inverseRestTransform; }
    /// The offset at the parent's scale 1: the rest offset until the model is fitted to a height.
    const Eigen::Vector3d& getReferenceOffset() const { return _referenceOffset; }
    void setReferenceOffset(const Eigen::Vector3d& offset) { _referenceOffset = offset; }

    // How the energy terms score the votes for the joint at which this bone starts.

    double getCloudVariance() const { return _cloudVariance; }
    void setCloudVariance(double variance) { _cloudVariance = variance; }
    double getCloudOutlierWeight() const { return _cloudOutlierWeight; }
    void setCloudOutlierWeight(double weight) { _cloudOutlierWeight = weight; }
    int getInlierCount() const { return _inlierCount; }
    void setInlierCount(int count) { _inlierCount = count; }
    double getWeightsVariance() const { return _weightsVariance; }
    void setWeightsVariance(double variance) { _weightsVariance = variance; }

    // The flesh around the bone.

    float getRadius0() const { return _radius0; }
    void setRadius0(float radius) { _radius0 = radius; }
    float getRadius1() const { return _radius1; }
    void setRadius1(float radius) { _radius1 = radius; }
    float getCapsuleRadius() const { return _capsuleRadius; }
    void setCapsuleRadius(float radius) { _capsuleRadius = radius; }
    float getCapsuleExtent() const { return _capsuleExtent; }
    void setCapsuleExtent(float extent) { _capsuleExtent = extent; }
    float getIntersectionRadius() const { return _intersectionRadius; }
    void setIntersectionRadius(float radius) { _intersectionRadius = radius; }

private:
    int64_t _id = 0;
    Bone* _parent = nullptr;
    std::vector<Bone*> _children;
    double _scale = 1;
    double _length = 1;

    double _cloudVariance = 0;      ///< Of the votes that belong to the joint; square millimetres.
    double _cloudOutlierWeight = 0; ///< Between 0 and 1.
    int _inlierCount = 0;           ///< Votes that the last E step found more likely in than out.
    double _weightsVariance = 0;    ///< Square millimetres.

    float _radius0 = 0;
    float _radius1 = 0;
    float _capsuleRadius = 0;      ///< Of the cylinder in which the user's points should lie.
    float _capsuleExtent = 0;      ///< That cylinder's length, in bone lengths.
    float _intersectionRadius = 0; ///< Of the core that no other bone should enter.

    Eigen::Affine3d _inverseRestTransform;
    Eigen::Affine3d _localTransform;
    Eigen::Affine3d _globalTransform;
    Eigen::Affine3d _inverseGlobalTransform;
    Eigen::Affine3d _scaleTransform; ///< Used by the root alone.
    Eigen::Vector3d _direction = Eigen::Vector3d::Zero();
    Eigen::Vector3d _restOffset;
    Eigen::Vector3d _referenceOffset;
    Eigen::Matrix3d _restRotation;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
