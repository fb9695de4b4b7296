#pragma once

#include "kinematics/FABRIKBone.h"
#include "kinematics/HeightTracker.h"

#include <vector>

namespace qel::utils::kinematics {

struct FABRIKChain {
    std::vector<int> bones; ///< Root first.
    int subBase = 0;        ///< Carried by the file; nothing reads it.
    int maxIterCount = 0;
    int stopIterCount = 0; ///< For so many iterations the measurements pull at the joints.
};

/// Two bones, by their ids.
struct FABRIKConnection {
    int first = 0;
    int second = 0;
};

struct FABRIKSkeletonHeader {
    int bonesCount = 0;
    int chainsCount = 0;
    int connectionsCount = 0;
    int minHeight = 0; ///< Millimetres.
    int maxHeight = 0;
    float bonesLengthSmoother = 0; ///< The share of a length that outlasts a frame.
    float bonesConnectionsSmoother = 0;
};

/// A body as chains of joints at known distances, which learns its user's size as it goes.
/// Arguments that are "by bone" are indexed by `bone::Id`, those "along the chain" root first.
class FABRIKSkeleton {
public:
    using Points = std::vector<cv::Point3f>;
    using Confidences = std::vector<float>;

    static constexpr int CONNECTION_COUNT = 4; ///< Waist to both hips, collar to both shoulders.
    static constexpr int ARM_CHAIN_COUNT = 2;  ///< The first chains are the arms.
    static constexpr float CONFIDENT = 0.5f;   ///< From here on a measurement is trusted.

    FABRIKSkeleton() = default;
    FABRIKSkeleton(const FABRIKSkeleton&) = delete;
    FABRIKSkeleton& operator=(const FABRIKSkeleton&) = delete;

    /// Starts anew, with as many blank bones, chains and connections as `header` says.
    void setHeader(const FABRIKSkeletonHeader& header);
    /// Makes each bone the parent of the next one in its chain; later chains override earlier ones.
    void linkChains();
    /// Makes the present bones those that `resetState` returns to.
    void backupBones() { _initialBones = bones; }
    /// The copy starts from this model's present bones, and knows nothing of the user.
    void copyTo(FABRIKSkeleton& copy) const;
    /// Returns to the backed-up bones and forgets the user.
    void resetState();

    /// Whether the model has all of `bone::Id`, all connections, and arms of three bones or more,
    /// which the operations below rely on.
    bool isHuman() const;

    /// Updates the user's height and, from it, all lengths. Both arguments are by bone.
    void smoothLengths(const Points& measured, const Confidences& confidences);
    /// Millimetres; 0 before the first frame.
    float height() const { return _heightTracker.height(); }

    /// Slides the second bone of each connection, without its children, to the connection's length.
    void applyConnections();
    /// Restores the bone lengths of the limbs that hang from the torso.
    void placeTorsoChildren();

    bool isChainPlaced(size_t chain) const { return _chainPlaced[chain]; }
    /// Lays a chain out for the first time, in the directions measured along it.
    void placeChain(size_t chain, const Points& measured);
    /// Solves the chain as far as it is confident, and lays out the rest as it was measured.
    void solveChain(size_t chain, const Points& measured, const Confidences& confidences);
    /// Solves the whole chain towards candidate points along it.
    void solveChainPoints(size_t chain, const Points& points);

    std::vector<FABRIKBone> bones; ///< By id. They point at each other, so keep their number.
    std::vector<FABRIKChain> chains;
    std::vector<FABRIKConnection> connections; ///< Fixed distances between chains.
    std::vector<float> connectionLengths;      ///< Millimetres.
    std::vector<FABRIKConnection> bonePairs;   ///< Bones of equal length.

private:
    void createBones(int count);
    void setCounts(int chainsCount, int connectionsCount);
    std::vector<FABRIKBone*> bonesOf(size_t chain);

    std::vector<float> measureBones(const Points& measured, const Confidences& confidences) const;
    std::vector<float> estimateHeight(const Points& measured,
                                      const std::vector<float>& lengths) const;
    void updateBoneLengths(const std::vector<float>& lengths);
    void updateConnectionLengths(const Points& measured);
    float smoothed(float length, float previous, float smoother) const;

    FABRIKSkeletonHeader _header;
    std::vector<FABRIKBone> _initialBones;
    HeightTracker _heightTracker;
    std::vector<bool> _chainPlaced;
};

} // namespace qel::utils::kinematics
