/*
 * Keeps the people known so far and decides in each update which candidate component belongs to
 * whom. Known people choose first, in three passes; a candidate nobody took may then become a new
 * person, unless a reported person or the remembered box of a removed one is in the way. The
 * people live in a list, so a pointer to one stays valid while others come and go.
 */
#include "tracking/UserTracker.h"

#include "tracking/Footprint.h"
#include "tracking/SmallestFreeId.h"

#include <cmath>
#include <optional>

namespace qel::segmentation {
namespace {

bool isCrowdedBy(const ComponentInfo& component, const HumanInfo& human, float distance)
{
    // Boxes that merely touch share an area of 0 and do not count, but centres that are too close
    // do, even if the boxes are apart.
    return boxOverlapXZ(component.box, human.box) > 0 ||
           distanceXZ(component.mean, human.center) < distance;
}

} // namespace

void UserTracker::update(const std::vector<ComponentInfo>& candidates, HumanList& frameList,
                         int gate)
{
    ageRememberedBoxes();
    const std::vector<Match> matches = match(candidates, gate);
    for (size_t i = 0; i < candidates.size(); ++i) {
        HumanInfo* human = matches[i].human ? matches[i].human : admit(candidates[i]);
        if (!human)
            continue;
        // The centre stays as it was; StereoSegmentation::follow moves it once the person's pixels
        // are known.
        human->box = candidates[i].box;
        human->segmentIndex = candidates[i].index;
        ++human->age;
        frameList.push_back(human);
    }
}

void UserTracker::ageRememberedBoxes()
{
    for (RememberedBox& remembered : _rememberedBoxes)
        --remembered.countdown;
    const auto hasExpired = [](const RememberedBox& r) { return r.countdown < 1; };
    _rememberedBoxes.erase(
        std::remove_if(_rememberedBoxes.begin(), _rememberedBoxes.end(), hasExpired),
        _rememberedBoxes.end());
}

/// A person who loses their candidate to a nearer one does not choose again in this frame.
std::vector<UserTracker::Match> UserTracker::match(const std::vector<ComponentInfo>& candidates,
                                                   int gate)
{
    // Each candidate starts at the gate as its distance to beat, so the first taker must be nearer
    // than that.
    std::vector<Match> matches(candidates.size(), Match{nullptr, gate});
    HumanList served;
    for (const Pass pass : {Pass::InView, Pass::Reported, Pass::Everybody}) {
        for (HumanInfo& human : _humans) {
            const bool takesPart =
                pass == Pass::InView ? isInView(human) : human.reported || pass == Pass::Everybody;
            if (takesPart && !contains(served, human) &&
                tryToMatch(human, pass, candidates, gate, matches))
                served.push_back(&human);
        }
    }
    return matches;
}

/// People in view may contest a candidate that overlaps them; later passes share out what is left.
bool UserTracker::tryToMatch(HumanInfo& human, Pass pass,
                             const std::vector<ComponentInfo>& candidates, int gate,
                             std::vector<Match>& matches) const
{
    constexpr float MAX_HEIGHT_CHANGE = 1000;
    constexpr float ROOM_TO_REAPPEAR = 100;

    std::optional<size_t> choice;
    int nearest = gate;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const cv::Point3f offset = candidates[i].mean - human.center;
        // Only the first pass looks at candidates that are already taken, so only there can one
        // person displace another.
        const bool isOpen = pass == Pass::InView ? boxOverlapXZ(candidates[i].box, human.box) > 1
                                                 : matches[i].human == nullptr;
        const double distance = cv::norm(offset);
        if (isOpen && std::abs(offset.y) <= MAX_HEIGHT_CHANGE && distance < nearest) {
            // The distance loses its fraction, so after 250.7 a candidate at 250.3 does not win,
            // but one at 249.9 does.
            nearest = static_cast<int>(distance);
            choice = i;
        }
    }
    // A tie leaves the candidate with its present holder.
    if (!choice || nearest >= matches[*choice].distance)
        return false;
    // Somebody returning after a miss must not reappear on top of a person in view or right beside
    // them.
    if (human.missedFrames != 0 && !isFree(candidates[*choice], ROOM_TO_REAPPEAR))
        return false;
    matches[*choice] = {&human, nearest};
    return true;
}

HumanInfo* UserTracker::admit(const ComponentInfo& candidate)
{
    constexpr float ROOM_FOR_A_NEWCOMER = 400;

    if (!isFreeForNew(candidate, ROOM_FOR_A_NEWCOMER))
        return nullptr;
    HumanInfo human;
    // Ids of people who are gone are used again: with 1 and 3 taken, the newcomer gets 2. If even
    // the smallest free id reaches the limit, the candidate stays without a person.
    human.id = smallestFreeId(_humans);
    if (human.id >= _idLimit)
        return nullptr;
    human.center = human.creationCenter = human.previousCenter = candidate.mean;
    // Both boxes are filled, so that recentOverlapXZ has a real previous box from the start.
    human.box = human.previousBox = candidate.box;
    return &_humans.emplace_back(human);
}

bool UserTracker::isFree(const ComponentInfo& component, float distance) const
{
    return std::none_of(_humans.begin(), _humans.end(), [&](const HumanInfo& human) {
        return isInView(human) && isCrowdedBy(component, human, distance);
    });
}

bool UserTracker::isFreeForNew(const ComponentInfo& component, float distance) const
{
    const auto crowds = [&](const HumanInfo& human) {
        // Tentative people do not keep a newcomer away, unlike in isFree, which asks who is in
        // view.
        return human.reported && isCrowdedBy(component, human, distance);
    };
    const auto overlaps = [&](const RememberedBox& remembered) {
        return boxOverlapXZ(component.box, remembered.box) > 0;
    };
    return std::none_of(_humans.begin(), _humans.end(), crowds) &&
           std::none_of(_rememberedBoxes.begin(), _rememberedBoxes.end(), overlaps);
}

int UserTracker::smallestUnreportedId() const
{
    // An id held only by a tentative person counts as free: with 1 reported and 2 tentative, the
    // result is 2.
    return smallestFreeId(
        _humans, [](const HumanInfo& human, int id) { return human.reported && human.id == id; });
}

HumanInfo* UserTracker::find(int id)
{
    const auto found = std::find_if(_humans.begin(), _humans.end(),
                                    [id](const HumanInfo& human) { return human.id == id; });
    return found == _humans.end() ? nullptr : &*found;
}

void UserTracker::erase(int id)
{
    _humans.remove_if([id](const HumanInfo& human) { return human.id == id; });
}

void UserTracker::appendReported(std::vector<HumanInfo>& out) const
{
    std::copy_if(_humans.begin(), _humans.end(), std::back_inserter(out),
                 [](const HumanInfo& human) { return human.reported; });
}

void UserTracker::rememberBox(const BoundingBox& box)
{
    // The countdown drops before newcomers are admitted, so the box blocks them in 29 updates and
    // is gone in the 30th.
    constexpr int UPDATES = 30;
    _rememberedBoxes.push_back({UPDATES, box});
}

} // namespace qel::segmentation
