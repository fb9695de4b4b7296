#pragma once

#include "io/Xml.h"

#include <vector>

namespace qel::skeletonization::skeletonizer {

/// Ties the bone `id` to a joint.
struct KinematicBind {
    int id;
    int joint;
};

/// The joints `head` and `tail` span a body part, which gives `bone` its length.
struct KinematicLink {
    int head;
    int tail;
    int bodypart;
    int bone;
};

/// Turns the bone `id` about the vertical until the line from `joint2Y` to `joint1Y` is its x axis,
/// and leans it towards `jointXZ`, or away from that if `direction` is negative.
struct KinematicBindYXZ {
    int id;
    int joint1Y;
    int joint2Y;
    int jointXZ;
    int direction;
};

/// Which bone of a model follows which joint, in the order in which they take effect.
struct KinematicBinds {
    /// Reads a binds document for a model of `boneCount` bones. Throws `std::runtime_error` for
    /// anything missing or out of range.
    static KinematicBinds read(const utils::io::XmlNode& document, size_t boneCount);

    std::vector<KinematicLink> links;
    KinematicBind move{}; ///< The bone is put at the joint.
    std::vector<KinematicBindYXZ> rotatesYXZ;
    std::vector<KinematicBind> rotates;   ///< The bone points at the joint.
    std::vector<KinematicBind> rotatesIK; ///< The bone's two ancestors stretch towards the joint.
    std::vector<KinematicBind> connects;  ///< The joint is reported at the bone's origin.
};

} // namespace qel::skeletonization::skeletonizer
