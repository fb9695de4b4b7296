#pragma once

#include "components/Components.h"
#include "segmentation/SegmentationSettings.h"
#include "tracking/UserTracker.h"

#include <vector>

namespace qel::segmentation {

/// Who owns the pixels of one component.
struct Claim {
    HumanList claimants; ///< The latest first; at most four.
    /// The component was taken for background, but somebody stands there. Its pixels go to the
    /// nearest person of the whole frame list, whoever the claimants are.
    bool isSharedBackground = false;
};

/// One frame's hand-out of components to people, in the Stereo segmentation. On the way people are
/// created, reported, renumbered and merged.
class StereoAssociation {
public:
    /// All three are borrowed and must outlive the association. The counts of `settings` are in
    /// pixels of the working image, the motion threshold among them.
    StereoAssociation(const Components& components, UserTracker& tracker,
                      const SegmentationSettings& settings);

    /// To be called once.
    void associate();

    /// By component record.
    const std::vector<Claim>& claims() const { return _claims; }
    /// The people who were matched with a component, tentative ones included.
    const HumanList& frameList() const { return _frameList; }

private:
    std::vector<ComponentInfo> findCandidates() const;
    const ComponentInfo* findContinuation(const HumanInfo& human) const;

    void promoteAndClaim();
    bool deservesPromotion(const HumanInfo& human, const ComponentInfo& component) const;
    bool checkMotion(const ComponentInfo& component) const;
    void promote(HumanInfo& human);

    void reacquire(HumanInfo& human);
    void holdBackSharers();
    void handOutFragments();
    void eraseDuplicates();
    void erase(HumanInfo* human);
    void markSharedBackground();

    void claim(int component, HumanInfo& human);
    HumanList listedInView() const;

    const Components& _components;
    UserTracker& _tracker;
    const SegmentationSettings& _settings;
    std::vector<Claim> _claims;
    HumanList _frameList;
};

} // namespace qel::segmentation
