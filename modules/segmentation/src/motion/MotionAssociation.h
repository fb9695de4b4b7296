#pragma once

#include "components/Components.h"
#include "tracking/UserTracker.h"

#include <vector>

namespace qel::segmentation {

/// One frame's hand-out of components to people, in the Motion segmentation. On the way people are
/// created and reported.
class MotionAssociation {
public:
    struct Limits {
        int candidatePixels;  ///< The least that a component offered to the tracker has.
        int humanPixels;      ///< No more than this many are noise.
        int newcomerDistance; ///< Millimetres that a new person must keep from the others.
    };

    /// `components` and `tracker` are borrowed and must outlive the association.
    MotionAssociation(const Components& components, UserTracker& tracker, const Limits& limits);

    /// To be called once.
    void associate();

    /// The people among whom the pixels of a component record are to be divided.
    const HumanList& ownersOf(int component) const { return _owners[component]; }
    /// The people who were matched with a component, tentative ones included.
    const HumanList& frameList() const { return _frameList; }

private:
    std::vector<ComponentInfo> findCandidates() const;
    void dropCrowdedNewcomers();
    bool isCrowded(const HumanInfo& newcomer) const;
    void reportAndClaim();
    void reacquire(HumanInfo& human);
    void shareMergedComponents();
    void handOutFragments();
    void settleOwners();
    void claimOrphans();

    const Components& _components;
    UserTracker& _tracker;
    Limits _limits;
    std::vector<HumanList> _owners; ///< By component record.
    HumanList _frameList;
};

} // namespace qel::segmentation
