#include "stereo/StereoAssociation.h"

#include "tracking/Footprint.h"

#include <algorithm>
#include <cmath>

namespace qel::segmentation {
namespace {

bool overlapInHeight(const BoundingBox& a, const BoundingBox& b)
{
    return a.min.y < b.max.y && b.min.y < a.max.y;
}

/// Whether a component that matches the background is in fact a part of the person: one that stood
/// still long enough to be learned, or that has come as near to a wall as the tolerance.
bool standsIn(const HumanInfo& human, const ComponentInfo& component)
{
    constexpr float MAX_DISTANCE = 200;
    constexpr double MIN_COVERED_SHARE = 0.9;

    const float distance = std::min(distanceXZ(component.mean, human.center),
                                    distanceXZ(component.mean, human.previousCenter));
    const float area = std::trunc(boxAreaXZ(component.box));
    return distance < MAX_DISTANCE &&
           recentOverlapXZ(human, component.box) > MIN_COVERED_SHARE * area &&
           (overlapInHeight(component.box, human.box) ||
            overlapInHeight(component.box, human.previousBox));
}

bool areDuplicates(const HumanInfo& a, const HumanInfo& b)
{
    constexpr double MIN_SEPARATION = 200;
    return a.reported && b.reported && a.segmentIndex == b.segmentIndex &&
           cv::norm(a.center - b.center) < MIN_SEPARATION;
}

void remove(HumanList& list, const HumanInfo* human)
{
    list.erase(std::remove(list.begin(), list.end(), human), list.end());
}

} // namespace

StereoAssociation::StereoAssociation(const Components& components, UserTracker& tracker,
                                     const SegmentationSettings& settings)
    : _components(components),
      _tracker(tracker),
      _settings(settings),
      _claims(components.records.size())
{}

void StereoAssociation::associate()
{
    for (HumanInfo& human : _tracker.humans())
        human.segmentIndex = 0;
    _tracker.update(findCandidates(), _frameList, _settings.minCheckDistance);
    promoteAndClaim();

    // When two people touch, the tracker gives their common component to only one of them.
    for (HumanInfo& human : _tracker.humans()) {
        if (isInView(human) && !contains(_frameList, human))
            reacquire(human);
    }
    holdBackSharers();
    handOutFragments();
    eraseDuplicates();
    markSharedBackground();
}

/// The large foreground components, and whatever continues a reported person, however small.
std::vector<ComponentInfo> StereoAssociation::findCandidates() const
{
    std::vector<ComponentInfo> candidates;
    for (const ComponentInfo& component : _components) {
        if (!component.isBackground && component.pixelCount > _settings.candidateMinimum)
            candidates.push_back(component);
    }
    for (const HumanInfo& human : _tracker.humans()) {
        const ComponentInfo* next = human.reported ? findContinuation(human) : nullptr;
        const auto isNext = [&](const ComponentInfo& other) { return other.mean == next->mean; };
        if (next && std::none_of(candidates.begin(), candidates.end(), isNext))
            candidates.push_back(*next);
    }
    return candidates;
}

/// The component that the person's label and its own pixels agree on, or else the foreground
/// component that covers most of the person's footprint.
const ComponentInfo* StereoAssociation::findContinuation(const HumanInfo& human) const
{
    const ComponentInfo& voted = _components.records[_components.componentOfLabel[human.id].winner];
    if (voted.index != 0 && voted.previousLabel.winner == human.id)
        return &voted;

    const ComponentInfo* best = nullptr;
    float largest = 1;
    for (const ComponentInfo& component : _components) {
        if (component.isBackground)
            continue;
        if (const float overlap = boxOverlapXZ(human.box, component.box); overlap > largest) {
            largest = overlap;
            best = &component;
        }
    }
    return best;
}

void StereoAssociation::promoteAndClaim()
{
    for (HumanInfo* human : _frameList) {
        if (!human->reported && deservesPromotion(*human, _components.records[human->segmentIndex]))
            promote(*human);
        if (human->reported)
            claim(human->segmentIndex, *human);
    }
}

bool StereoAssociation::deservesPromotion(const HumanInfo& human,
                                          const ComponentInfo& component) const
{
    constexpr double PERSONAL_SPACE = 500;
    constexpr float MAX_BODY_DEPTH = 1000;

    const auto isAnybodyNear = [&](bool reported) {
        const std::list<HumanInfo>& humans = _tracker.humans();
        return std::any_of(humans.begin(), humans.end(), [&](const HumanInfo& other) {
            return other.reported == reported &&
                   cv::norm(other.center - component.mean) < PERSONAL_SPACE;
        });
    };
    const bool crossesOpticalAxis = component.box.min.y < 0 && component.box.max.y > 0;
    return !_settings.promotionOff && human.age > _settings.minHumanTTL &&
           !isAnybodyNear(/*reported=*/true) && isAnybodyNear(/*reported=*/false) &&
           crossesOpticalAxis && component.box.extent().z < MAX_BODY_DEPTH &&
           checkMotion(component);
}

/// Whether much is foreground, and little is background, on the component's footprint.
bool StereoAssociation::checkMotion(const ComponentInfo& component) const
{
    const float threshold = _settings.motionThreshold;
    if (threshold < 1)
        return true;

    float moving = 0;
    float still = 0;
    for (const ComponentInfo& other : _components) {
        if (boxOverlapXZ(other.box, component.box) >= 0)
            (other.isBackground ? still : moving) += static_cast<float>(other.pixelCount);
    }
    return moving > threshold && still < threshold;
}

/// Applications count on small ids, so a tentative person who holds one has to trade it.
void StereoAssociation::promote(HumanInfo& human)
{
    const int id = _tracker.smallestUnreportedId();
    if (HumanInfo* holder = _tracker.find(id))
        holder->id = human.id;
    human.id = id;
    human.reported = true;
    human.missedFrames = 0;
}

/// Looks for the person where their pixels of the last frame have gone.
void StereoAssociation::reacquire(HumanInfo& human)
{
    const auto overlaps = [&](const ComponentInfo& c) {
        return boxOverlapXZ(c.box, human.box) > 0;
    };

    const MajorityVote& vote = _components.componentOfLabel[human.id];
    if (vote.lead != 0 && overlaps(_components.records[vote.winner])) {
        _frameList.push_back(&human);
        claim(vote.winner, human);
        return;
    }

    const ComponentInfo* best = nullptr;
    int lead = _settings.voteMinimum;
    for (const ComponentInfo& component : _components) {
        if (!component.isBackground && component.previousLabel.winner == human.id &&
            component.previousLabel.lead > lead && overlaps(component)) {
            lead = component.previousLabel.lead;
            best = &component;
        }
    }
    if (best) {
        human.segmentIndex = best->index;
        human.center = best->mean;
        _frameList.push_back(&human);
        claim(best->index, human);
    }
}

/// People who share a component divide it by their centres, which would soon run together if they
/// were allowed to follow the pixels at once.
void StereoAssociation::holdBackSharers()
{
    for (const ComponentInfo& component : _components) {
        const HumanList& claimants = _claims[component.index].claimants;
        if (component.isBackground || claimants.size() < 2)
            continue;
        for (HumanInfo* human : claimants)
            human->center = human->previousCenter;
    }
}

/// A depth gap cuts an arm or a leg off its body as soon as it is held in front of it.
void StereoAssociation::handOutFragments()
{
    const HumanList humans = listedInView();
    for (const ComponentInfo& component : _components) {
        if (component.isBackground || !_claims[component.index].claimants.empty())
            continue;
        const auto ownedItBefore = [&](const HumanInfo* human) {
            return component.previousLabel.winner == human->id && isWithinReach(*human, component);
        };
        if (HumanInfo* owner = findOwnerByFootprint(humans, component))
            claim(component.index, *owner);
        else if (const auto former = std::find_if(humans.begin(), humans.end(), ownedItBefore);
                 former != humans.end())
            claim(component.index, **former);
    }
}

/// Of two people who have become one, the older stays; of two equally old, the later listed.
void StereoAssociation::eraseDuplicates()
{
    for (size_t first = 0, second = 1; first < _frameList.size();) {
        if (second >= _frameList.size()) {
            second = ++first + 1;
        } else if (!areDuplicates(*_frameList[first], *_frameList[second])) {
            ++second;
        } else if (_frameList[second]->age < _frameList[first]->age) {
            erase(_frameList[second]);
        } else {
            erase(_frameList[first]);
            second = first + 1;
        }
    }
}

void StereoAssociation::erase(HumanInfo* human)
{
    for (Claim& claim : _claims)
        remove(claim.claimants, human);
    remove(_frameList, human);
    _tracker.erase(human->id);
}

void StereoAssociation::markSharedBackground()
{
    const HumanList humans = listedInView();
    for (const ComponentInfo& component : _components) {
        _claims[component.index].isSharedBackground =
            component.isBackground &&
            std::any_of(humans.begin(), humans.end(),
                        [&](const HumanInfo* human) { return standsIn(*human, component); });
    }
}

void StereoAssociation::claim(int component, HumanInfo& human)
{
    constexpr size_t MAX_CLAIMANTS = 4;

    HumanList& claimants = _claims[component].claimants;
    claimants.insert(claimants.begin(), &human);
    if (claimants.size() > MAX_CLAIMANTS)
        claimants.pop_back();
}

HumanList StereoAssociation::listedInView() const
{
    HumanList humans;
    std::copy_if(_frameList.begin(), _frameList.end(), std::back_inserter(humans),
                 [](const HumanInfo* human) { return isInView(*human); });
    return humans;
}

} // namespace qel::segmentation
