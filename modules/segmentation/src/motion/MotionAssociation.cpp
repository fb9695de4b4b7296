/*
 * Decides which people own which connected component of a frame. The tracker first matches large,
 * human-sized components to people; later steps add owners for people it missed, for merged
 * components and for fragments, and the last ones thin out the lists and fill some left empty. The
 * steps share _owners, indexed by component record, and _frameList. Both hold pointers to people
 * kept by the tracker, so a person erased there must not remain listed here.
 */
#include "motion/MotionAssociation.h"

#include "tracking/Footprint.h"

#include <algorithm>
#include <limits>

namespace qel::segmentation {
namespace {

void addOnce(HumanList& list, HumanInfo& human)
{
    if (!contains(list, human))
        list.push_back(&human);
}

bool hasHumanSize(const BoundingBox& box)
{
    constexpr float MIN_WIDTH = 200;
    constexpr float MIN_HEIGHT = 400;
    constexpr float MAX_EXTENT = 2500;

    const cv::Point3f extent = box.extent();
    return extent.x > MIN_WIDTH && extent.x < MAX_EXTENT && extent.y > MIN_HEIGHT &&
           extent.y < MAX_EXTENT;
}

/// Two people can share a component only if they stand apart and the second was seen last frame.
void settleFirstTwo(HumanList& owners)
{
    constexpr float MIN_SEPARATION = 300;

    const HumanInfo& first = *owners[0];
    const HumanInfo& second = *owners[1];
    // The one missed for more frames goes; on equal counts the first goes.
    if (distanceXZ(first.center, second.center) < MIN_SEPARATION)
        owners.erase(owners.begin() + (second.missedFrames > first.missedFrames ? 1 : 0));
    else if (second.missedFrames != 0)
        owners.erase(owners.begin() + 1);
}

} // namespace

MotionAssociation::MotionAssociation(const Components& components, UserTracker& tracker,
                                     const Limits& limits)
    : _components(components),
      _tracker(tracker),
      _limits(limits),
      _owners(components.records.size())
{}

void MotionAssociation::associate()
{
    constexpr int LONGEST_STEP = 1000;

    // 0 stands for no component. A match left from the last frame would point into this frame's
    // records, which are numbered anew.
    for (HumanInfo& human : _tracker.humans())
        human.segmentIndex = 0;
    _tracker.update(findCandidates(), _frameList, LONGEST_STEP);
    dropCrowdedNewcomers();
    reportAndClaim();

    for (HumanInfo& human : _tracker.humans()) {
        if (!contains(_frameList, human))
            reacquire(human);
    }
    shareMergedComponents();
    handOutFragments();
    // Settling comes before the orphans, because removing tentative owners can empty a list.
    settleOwners();
    claimOrphans();
}

std::vector<ComponentInfo> MotionAssociation::findCandidates() const
{
    std::vector<ComponentInfo> candidates;
    for (const ComponentInfo& component : _components) {
        if (component.pixelCount >= _limits.candidatePixels && hasHumanSize(component.box))
            candidates.push_back(component);
    }
    return candidates;
}

/// What turns up right beside somebody is most likely a piece of them.
void MotionAssociation::dropCrowdedNewcomers()
{
    for (auto listed = _frameList.begin(); listed != _frameList.end();) {
        if ((*listed)->age <= 1 && isCrowded(**listed)) {
            // The list entry is removed right after the person, since its pointer must not be used
            // once the tracker has erased them.
            _tracker.erase((*listed)->id);
            listed = _frameList.erase(listed);
        } else {
            ++listed;
        }
    }
}

bool MotionAssociation::isCrowded(const HumanInfo& newcomer) const
{
    const HumanInfo* neighbour = nullptr;
    float nearest = std::numeric_limits<float>::infinity();
    for (const HumanInfo* other : _frameList) {
        const float distance = distanceXZ(newcomer.center, other->center);
        // Requiring an age above 1 keeps newcomers from being measured against each other or
        // against themselves.
        if (other->age > 1 && distance < nearest) {
            nearest = distance;
            neighbour = other;
        }
    }
    return neighbour &&
           (nearest < static_cast<float>(_limits.newcomerDistance) ||
            boxOverlapXZ(newcomer.box, neighbour->box) > boxAreaXZ(neighbour->box) / 3);
}

/// Where no background is known everything looks like motion, and so proves nothing.
void MotionAssociation::reportAndClaim()
{
    constexpr double MIN_SHARE_ON_BACKGROUND = 0.7;

    for (HumanInfo* human : _frameList) {
        const ComponentInfo& component = _components.records[human->segmentIndex];
        // 1500 of 2000 pixels on known background, 0.75, are enough; 1300, 0.65, are not. The flag
        // is not withdrawn here when a later share is lower, so somebody once reported goes on
        // claiming.
        if (static_cast<double>(component.backgroundPixelCount) / component.pixelCount >
            MIN_SHARE_ON_BACKGROUND)
            human->reported = true;
        if (human->reported)
            _owners[component.index].push_back(human);
    }
}

/// Looks for the person where their pixels of the last frame have gone.
void MotionAssociation::reacquire(HumanInfo& human)
{
    const ComponentInfo* best = nullptr;
    // Starting from humanPixels makes that the lead to exceed; among the components that do, the
    // largest lead wins.
    int lead = _limits.humanPixels;
    for (const ComponentInfo& component : _components) {
        if (component.previousLabel.winner == human.id && component.previousLabel.lead > lead) {
            lead = component.previousLabel.lead;
            best = &component;
        }
    }
    if (best) {
        // The find is not recorded in segmentIndex, so the later steps do not take it for the
        // person's matched component.
        _owners[best->index].push_back(&human);
        human.center = best->mean;
        _frameList.push_back(&human);
    }
}

/// People whose pixels have run into one component both own it, and coast on their predictions.
void MotionAssociation::shareMergedComponents()
{
    const auto joinComponentOf = [&](const HumanInfo& host, HumanInfo& guest) {
        if (host.segmentIndex != 0)
            addOnce(_owners[host.segmentIndex], guest);
    };
    // Each merged pair comes up twice, once from each side, so owners and listings are added
    // through addOnce.
    for (HumanInfo& human : _tracker.humans()) {
        const int component = _components.componentOfLabel[human.id].winner;
        for (HumanInfo& other : _tracker.humans()) {
            if (&other == &human || component == 0 ||
                _components.componentOfLabel[other.id].winner != component)
                continue;
            joinComponentOf(other, human);
            joinComponentOf(human, other);
            // A prediction at the origin counts as none. Both centres are set because chooseOwner
            // divides the pixels by previousCenter; follow() then extrapolates from two equal
            // centres and arrives at the same prediction again.
            if (const bool hasPrediction = human.predictedCenter != cv::Point3f(); hasPrediction)
                human.center = human.previousCenter = human.predictedCenter;
            addOnce(_frameList, human);
        }
    }
}

/// A depth gap cuts an arm or a leg off its body as soon as it is held in front of it.
void MotionAssociation::handOutFragments()
{
    HumanList everybody;
    HumanList seen;
    for (HumanInfo& human : _tracker.humans()) {
        everybody.push_back(&human);
        if (human.missedFrames == 0)
            seen.push_back(&human);
    }
    for (const ComponentInfo& component : _components) {
        if (component.pixelCount <= _limits.humanPixels)
            continue;
        if (HumanInfo* owner = findOwnerByFootprint(seen, component)) {
            addOnce(_owners[component.index], *owner);
            continue;
        }
        const auto canReach = [&](const HumanInfo* human) {
            return isWithinReach(*human, component);
        };
        // Only the first person within reach is considered. If the component's previous label
        // names somebody else, nobody is added here, even if that other person could reach it too.
        const auto near = std::find_if(everybody.begin(), everybody.end(), canReach);
        if (near != everybody.end() && (*near)->id == component.previousLabel.winner)
            addOnce(_owners[component.index], **near);
    }
}

void MotionAssociation::settleOwners()
{
    const auto isTentative = [](const HumanInfo* human) { return !human->reported; };
    for (HumanList& owners : _owners) {
        // Tentative owners leave first, so that they cannot take one of the two places that
        // settleFirstTwo compares. Third and later owners stay.
        owners.erase(std::remove_if(owners.begin(), owners.end(), isTentative), owners.end());
        if (owners.size() >= 2)
            settleFirstTwo(owners);
    }
}

/// A component that nobody owns goes back to the person it was matched with, if it was theirs.
void MotionAssociation::claimOrphans()
{
    for (HumanInfo* human : _frameList) {
        const int component = human->segmentIndex;
        // This can add a tentative person after settleOwners has run, so writeLabels still has to
        // check the reported flag.
        if (component != 0 && _owners[component].empty() &&
            _components.records[component].previousLabel.winner == human->id)
            _owners[component].push_back(human);
    }
}

} // namespace qel::segmentation
