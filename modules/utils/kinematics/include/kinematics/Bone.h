#pragma once

#include "kinematics/Rotations.h"

#include <array>
#include <vector>

namespace qel::utils::kinematics {

/// One bone of an articulated model: a frame that is offset and rotated against its parent's, and
/// whose y axis runs along the bone. Millimetres and radians.
///
/// Whatever moves or turns a bone brings the global poses of its whole subtree up to date.
class Bone {
public:
    /// The frame in which a turn is given.
    enum class Space { PARENT, LOCAL, WORLD };

    int getId() const { return _id; }
    void setId(int id) { _id = id; }

    // Parent and children are borrowed from the same `Skeleton`, and must form a tree.
    Bone* getParent() const { return _parent; }
    void setParent(Bone* parent) { _parent = parent; }
    void addChild(Bone* child) { _children.push_back(child); }
    Bone* getChild(size_t index) const { return _children[index]; }
    const std::vector<Bone*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }

    /// Multiplies the translation, from the next update on.
    const cv::Point3f& getScale() const { return _scale; }
    void setScale(const cv::Point3f& scale) { _scale = scale; }

    /// The offset from the parent, in the parent's frame.
    const cv::Point3f& getTranslation() const { return _translation; }
    void setTranslation(const cv::Point3f& translation);
    const cv::Point3f& getGlobalPosition() const { return _globalPosition; }
    /// Does not divide the scale out.
    void setGlobalPosition(const cv::Point3f& position);
    /// Puts every child at `length` along this bone.
    void setChildrenLength(float length);

    /// Against the parent. Both setters keep within the limits.
    const Eigen::Quaternionf& getRotation() const { return _rotation; }
    void setRotation(const Eigen::Quaternionf& rotation);
    const Eigen::Quaternionf& getGlobalRotation() const { return _globalRotation; }
    void setGlobalRotation(const Eigen::Quaternionf& rotation);
    /// Adds a turn, regardless of the limits.
    void rotate(const Eigen::Quaternionf& turn, Space space);

    /// The rotation against the parent in the rest pose, from which the limits count.
    const Eigen::Quaternionf& getRestRotation() const { return _restRotation; }
    void setRestRotation(const Eigen::Quaternionf& rotation);
    /// The inverse of the global rotation in the rest pose.
    const Eigen::Quaternionf& getInverseRestRotation() const { return _inverseRestRotation; }
    void setInverseRestRotation(const Eigen::Quaternionf& rotation);

    // Signed bounds on how far each Euler angle may lie from its value at rest.
    void setLimitEnabledX(bool enabled) { _limits[0].enabled = enabled; }
    void setLimitEnabledY(bool enabled) { _limits[1].enabled = enabled; }
    void setLimitEnabledZ(bool enabled) { _limits[2].enabled = enabled; }
    void setMinX(float angle) { _limits[0].min = angle; }
    void setMaxX(float angle) { _limits[0].max = angle; }
    void setMinY(float angle) { _limits[1].min = angle; }
    void setMaxY(float angle) { _limits[1].max = angle; }
    void setMinZ(float angle) { _limits[2].min = angle; }
    void setMaxZ(float angle) { _limits[2].max = angle; }

    /// Swings the bone out of its rest pose towards `target`, unless that is its own origin.
    void pointTo(const cv::Point3f& target);
    /// Points grandparent and parent at `target` if it lies beyond their reach. The second point,
    /// a hint for the middle joint, has no bearing on a straight limb.
    void reachTo(const cv::Point3f& target, const cv::Point3f& /*hint*/ = {});

    cv::Point3f worldToLocal(const cv::Point3f& point) const;
    cv::Point3f localToWorld(const cv::Point3f& point) const;
    Eigen::Quaternionf worldToLocal(const Eigen::Quaternionf& rotation) const;
    Eigen::Quaternionf localToWorld(const Eigen::Quaternionf& rotation) const;

    /// Recomputes this bone's global pose from its parent's.
    void update();
    void updateSubtree();

    // The same operations by components.
    void setScale(float x, float y, float z) { setScale({x, y, z}); }
    void setTranslation(float x, float y, float z) { setTranslation({x, y, z}); }
    void setGlobalPosition(float x, float y, float z) { setGlobalPosition({x, y, z}); }
    void setRotation(float w, float x, float y, float z) { setRotation({w, x, y, z}); }
    void setGlobalRotation(float w, float x, float y, float z) { setGlobalRotation({w, x, y, z}); }
    void rotate(float w, float x, float y, float z, Space space) { rotate({w, x, y, z}, space); }
    void setRestRotation(float w, float x, float y, float z) { setRestRotation({w, x, y, z}); }
    void setInverseRestRotation(float w, float x, float y, float z)
    {
        setInverseRestRotation({w, x, y, z});
    }
    void pointTo(float x, float y, float z) { pointTo({x, y, z}); }
    void reachTo(float x, float y, float z, float hintX, float hintY, float hintZ)
    {
        reachTo({x, y, z}, {hintX, hintY, hintZ});
    }
    cv::Point3f worldToLocal(float x, float y, float z) const
    {
        return worldToLocal(cv::Point3f(x, y, z));
    }
    cv::Point3f localToWorld(float x, float y, float z) const
    {
        return localToWorld(cv::Point3f(x, y, z));
    }
    Eigen::Quaternionf worldToLocal(float w, float x, float y, float z) const
    {
        return worldToLocal(Eigen::Quaternionf(w, x, y, z));
    }
    Eigen::Quaternionf localToWorld(float w, float x, float y, float z) const
    {
        return localToWorld(Eigen::Quaternionf(w, x, y, z));
    }

private:
    friend class Skeleton; // Restores a whole pose at once.

    struct Limit {
        bool enabled = false;
        float min = 0;
        float max = 0;
    };

    Eigen::Quaternionf limited(const Eigen::Quaternionf& rotation) const;

    int _id = 0;
    Bone* _parent = nullptr;
    std::vector<Bone*> _children;

    cv::Point3f _scale{1, 1, 1};
    cv::Point3f _translation;
    cv::Point3f _globalPosition;
    Eigen::Quaternionf _rotation = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf _globalRotation = Eigen::Quaternionf::Identity();

    Eigen::Quaternionf _restRotation = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf _inverseRestRotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f _restEulerAngles = Eigen::Vector3f::Zero();
    cv::Point3f _restDirection{0, 1, 0}; ///< Of the bone's y axis, in the world.
    std::array<Limit, 3> _limits;
};

} // namespace qel::utils::kinematics
