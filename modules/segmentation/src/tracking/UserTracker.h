#pragma once

#include "components/Components.h"
#include "segmentation_interface/HumanInfo.h"

#include <algorithm>
#include <list>
#include <vector>

namespace qel::segmentation {

/// Some of a `UserTracker`'s people; valid until one of them is erased.
using HumanList = std::vector<HumanInfo*>;

inline bool contains(const HumanList& list, const HumanInfo& human)
{
    return std::find(list.begin(), list.end(), &human) != list.end();
}

/// Whether the person is handed out to the application and was seen in the last frame.
inline bool isInView(const HumanInfo& human)
{
    return human.reported && human.missedFrames == 0;
}

/// Keeps the people of a segmentation and matches them with each frame's candidate components.
/// Reporting, measuring and dropping them is left to the segmentation. Lengths are in millimetres.
class UserTracker {
public:
    /// Ids run from 1 to `idLimit` - 1; while all are taken, nobody new is tracked.
    explicit UserTracker(int idLimit) : _idLimit(idLimit) {}

    /// Gives each candidate to at most one person less than `gate` away, or else makes a tentative
    /// person of it if there is room. Appends those people to `frameList` in candidate order.
    void update(const std::vector<ComponentInfo>& candidates, HumanList& frameList, int gate);

    /// Whether the component keeps `distance` from everybody in view, and off their footprints.
    bool isFree(const ComponentInfo& component, float distance) const;
    /// The same for everybody reported, in view or not; the remembered boxes count as footprints.
    bool isFreeForNew(const ComponentInfo& component, float distance) const;

    /// The smallest id that no reported person holds.
    int smallestUnreportedId() const;

    /// In order of creation. A person keeps their address for as long as they are listed.
    std::list<HumanInfo>& humans() { return _humans; }
    /// Null if nobody has that id.
    HumanInfo* find(int id);
    /// Does nothing if nobody has that id.
    void erase(int id);
    void appendReported(std::vector<HumanInfo>& out) const;

    /// Keeps new people off the footprint of `box` for about a second.
    void rememberBox(const BoundingBox& box);

private:
    /// The better established a person is, the earlier they choose.
    enum class Pass { InView, Reported, Everybody };

    struct Match {
        HumanInfo* human;
        int distance;
    };

    struct RememberedBox {
        int countdown;
        BoundingBox box;
    };

    void ageRememberedBoxes();
    std::vector<Match> match(const std::vector<ComponentInfo>& candidates, int gate);
    bool tryToMatch(HumanInfo& human, Pass pass, const std::vector<ComponentInfo>& candidates,
                    int gate, std::vector<Match>& matches) const;
    HumanInfo* admit(const ComponentInfo& candidate);

    int _idLimit;
    std::list<HumanInfo> _humans;
    std::vector<RememberedBox> _rememberedBoxes;
};

} // namespace qel::segmentation
