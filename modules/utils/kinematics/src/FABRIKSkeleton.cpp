/*
 * Sets up a body's chains and fits them to measured joints. Set-up runs from `setHeader`, which
 * creates blank bones, through filling them in, to `linkChains` and `backupBones`. After that a
 * chain is first laid out by `placeChain` and then refined by `solveChain` or `solveChainPoints`,
 * which move its root with everything below it and leave the rest to a `FABRIKSolver`. All of them
 * work on pointers into `bones`, so that vector must not be reallocated while links are in use.
 */
#include "kinematics/FABRIKSkeleton.h"

#include "kinematics/FABRIKSolver.h"
#include "kinematics/Points.h"

namespace qel::utils::kinematics {
namespace {

using Chain = std::vector<FABRIKBone*>;
using Points = FABRIKSkeleton::Points;

/// Puts the bones from `first` on where they were measured, each at its parent's length.
void layOut(const Chain& chain, const Points& measured, size_t first)
{
    // Runs outwards from the root, since each bone is set against a parent that is already final.
    // With a parent at (0, 0, 2000) of length 300, a joint measured at (400, 0, 2000) lands at
    // (300, 0, 2000).
    for (size_t i = first; i < chain.size(); ++i) {
        chain[i]->position = measured[i];
        if (i > 0)
            chain[i - 1]->placeChildren();
    }
}

/// The number of bones before the first one without depth.
size_t countWithDepth(const Chain& chain)
{
    const auto isLost = [](const FABRIKBone* bone) { return !hasDepth(bone->position); };
    return std::find_if(chain.begin(), chain.end(), isLost) - chain.begin();
}

// The camera is the origin, so `-shoulder` points from the shoulder to it. For a shoulder at (0,
// 0, 2000), a wrist at (100, 0, 1500) is about 11 degrees off and counts; one at (200, 0, 1500) is
// about 22 degrees off and does not. Needs at least three joints.
bool pointsAtCamera(const Points& arm)
{
    constexpr double POINTING_DEGREES = 20;
    const cv::Point3f &shoulder = arm[0], &wrist = arm[2];
    return hasDepth(shoulder) && hasDepth(wrist) && hasDepth(arm.back()) &&
           isWithinDegrees(wrist - shoulder, -shoulder, POINTING_DEGREES);
}

} // namespace

void FABRIKSkeleton::setHeader(const FABRIKSkeletonHeader& header)
{
    _header = header;
    createBones(header.bonesCount);
    setCounts(header.chainsCount, header.connectionsCount);
    // Comes last because it copies the backed-up bones and takes the number of placement flags
    // from `chains`.
    resetState();
}

void FABRIKSkeleton::createBones(int count)
{
    bones = std::vector<FABRIKBone>(count);
    for (int id = 0; id < count; ++id)
        bones[id].id = id;
    backupBones();
}

void FABRIKSkeleton::setCounts(int chainsCount, int connectionsCount)
{
    chains.assign(chainsCount, {});
    connections.assign(connectionsCount, {});
    connectionLengths.assign(connectionsCount, 0);
}

void FABRIKSkeleton::linkChains()
{
    for (const FABRIKChain& chain : chains) {
        for (size_t i = 1; i < chain.bones.size(); ++i) {
            FABRIKBone& parent = bones[chain.bones[i - 1]];
            FABRIKBone& child = bones[chain.bones[i]];
            // Replaces the children instead of adding one. After chains 0-1-2 and 1-5, bone 1 has
            // only 5 as its child, and as the head of the later chain it has no parent.
            parent.children = {&child};
            child.parent = &parent;
        }
        if (!chain.bones.empty())
            bones[chain.bones.front()].parent = nullptr;
    }
}

void FABRIKSkeleton::copyTo(FABRIKSkeleton& copy) const
{
    // Must come first, as it allocates the bones that are copied into and empties the lists filled
    // below. Links are not copied, so `linkChains` rebuilds them among the copy's own bones.
    copy.setHeader(_header);
    std::copy(bones.begin(), bones.end(), copy.bones.begin());
    copy.chains = chains;
    copy.connections = connections;
    copy.connectionLengths = connectionLengths;
    copy.bonePairs = bonePairs;
    copy.linkChains();
    copy.backupBones();
}

void FABRIKSkeleton::resetState()
{
    // Assigns bone by bone, which keeps addresses and links. Connection lengths stay as they were,
    // but the first frame after a reset does not blend them in.
    std::copy(_initialBones.begin(), _initialBones.end(), bones.begin());
    _heightTracker = HeightTracker(_header.minHeight, _header.maxHeight);
    _chainPlaced.assign(chains.size(), false);
}

bool FABRIKSkeleton::isHuman() const
{
    for (size_t chain = 0; chain < chains.size(); ++chain) {
        // One bone is the least for other chains, because their first bone is used unchecked.
        if (chains[chain].bones.size() < (chain < ARM_CHAIN_COUNT ? 3 : 1))
            return false;
    }
    return bones.size() == bone::COUNT && connections.size() == CONNECTION_COUNT &&
           chains.size() >= ARM_CHAIN_COUNT;
}

void FABRIKSkeleton::applyConnections()
{
    for (size_t i = 0; i < connections.size(); ++i) {
        const cv::Point3f& first = bones[connections[i].first].position;
        cv::Point3f& second = bones[connections[i].second].position;
        if (hasDepth(first) && hasDepth(second))
            second = placeAtDistance(first, second, connectionLengths[i]);
    }
}

void FABRIKSkeleton::placeTorsoChildren()
{
    // Each call moves direct children only, so a limb comes out right only if ids rise from its
    // root to its tip. A negative length is skipped, as it would put the child on the opposite
    // side.
    for (int id = bone::SHOULDER_A; id <= bone::HAND_B; ++id) {
        if (bones[id].length >= 0)
            bones[id].placeChildren();
    }
}

void FABRIKSkeleton::placeChain(size_t index, const Points& measured)
{
    const Chain chain = bonesOf(index);
    chain.front()->translateTo(measured.front());
    layOut(chain, measured, 1);
    // Orientations follow once all positions are final. The last bone starts no segment and keeps
    // its orientation.
    for (size_t i = 1; i < chain.size(); ++i)
        chain[i - 1]->orientAlong(chain[i]->position - chain[i - 1]->position);
    _chainPlaced[index] = true;
}

void FABRIKSkeleton::solveChain(size_t index, const Points& measured,
                                const Confidences& confidences)
{
    const Chain chain = bonesOf(index);
    // A joint that was lost lies at the camera; the solver would take that for its segment's
    // length.
    const size_t kept = countWithDepth(chain);
    // The count is taken before this move, because the shift carries the children along and could
    // give a lost joint a depth.
    chain.front()->translateTo(measured.front());
    layOut(chain, measured, kept);

    const auto solverOf = [&](const Chain& part) {
        return FABRIKSolver(part, measured, chains[index].maxIterCount,
                            chains[index].stopIterCount);
    };
    // Confidences are ignored in this case, but every joint must have a depth by now, since the
    // solver takes its lengths from the present positions.
    if (index < ARM_CHAIN_COUNT && pointsAtCamera(measured) &&
        countWithDepth(chain) == chain.size()) {
        solverOf(chain).solvePointing(measured.back());
        return;
    }

    // Only an unbroken run from the root counts: confidences 0.9, 0.8, 0.3, 0.9 give 2. The first
    // two joints are solved towards the second measurement and the others laid out as measured,
    // the last one too.
    size_t trusted = 0;
    while (trusted < chain.size() && confidences[trusted] >= CONFIDENT &&
           hasDepth(measured[trusted]))
        ++trusted;
    // The solver needs two joints. It also keeps a reference to the temporary chain, which lives
    // only until the end of this statement, so `solve` must be called within it.
    if (trusted > 1)
        solverOf({chain.begin(), chain.begin() + trusted}).solve(measured[trusted - 1]);
    layOut(chain, measured, trusted);
}

void FABRIKSkeleton::solveChainPoints(size_t index, const Points& points)
{
    const Chain chain = bonesOf(index);
    chain.front()->translateTo(points.front());
    if (chain.size() > 1) {
        // Indexed by the chain's size because `points` may be longer than the chain.
        FABRIKSolver(chain, points, chains[index].maxIterCount, chains[index].stopIterCount)
            .solveWithBoneLengths(points[chain.size() - 1]);
    }
}

std::vector<FABRIKBone*> FABRIKSkeleton::bonesOf(size_t chain)
{
    std::vector<FABRIKBone*> result;
    result.reserve(chains[chain].bones.size());
    for (const int id : chains[chain].bones)
        result.push_back(&bones[id]);
    return result;
}

} // namespace qel::utils::kinematics
