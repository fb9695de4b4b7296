/*
 * Reads from an XML document the tables that tie bones to joints. Small readers each turn one
 * entry into a bind, and a shared list reader applies them to the named lists under the filter
 * parameters.
 */
#include "filters/KinematicBinds.h"

#include "filters/KinematicHeight.h"
#include "io/Checks.h"
#include "skeletonizer/Joint.h"

namespace qel::skeletonization::skeletonizer {

using utils::io::getIndex;
using utils::io::XmlNode;

KinematicBinds KinematicBinds::read(const XmlNode& document, size_t boneCount)
{
    // Indices are read together with the size of the table they point into: joints, bones or body
    // parts.
    const auto joint = [](const XmlNode& node, const char* attribute) {
        return getIndex(node, attribute, JOINT_COUNT);
    };
    const auto readBind = [&](const XmlNode& bind) {
        return KinematicBind{getIndex(bind, "id", boneCount), joint(bind, "joint")};
    };
    const auto readLink = [&](const XmlNode& bind) {
        return KinematicLink{
            joint(bind, "head"), joint(bind, "tail"),
            getIndex(bind, "bodypart", HeightBodyPartLengthCalculator::BODY_PART_COUNT),
            getIndex(bind, "bone", boneCount)};
    };
    // The turn about y takes two joints and the xz turn one, from separate child nodes. The
    // direction is a plain integer without a limit.
    const auto readTurn = [&](const XmlNode& bind) {
        const XmlNode y = bind.child("y"), xz = bind.child("xz");
        return KinematicBindYXZ{getIndex(bind, "id", boneCount), joint(y, "joint1Y"),
                                joint(y, "joint2Y"), joint(xz, "jointXZ"),
                                xz.get<int>("direction")};
    };

    const XmlNode lists = document.child("filter_parameters").child("binds");
    const auto readList = [&](const char* name, const auto& readEntry) {
        // The entry type is deduced from the reader without calling it.
        std::vector<decltype(readEntry(lists))> entries;
        for (const XmlNode& bind : lists.child(name).children("bind"))
            entries.push_back(readEntry(bind));
        return entries;
    };

    KinematicBinds binds;
    binds.links = readList("links", readLink);
    binds.rotatesYXZ = readList("rotatesYXZ", readTurn);
    // Unlike the others, this is a single bind, not a list.
    binds.move = readBind(lists.child("move").child("bind"));
    binds.rotates = readList("rotates", readBind);
    binds.rotatesIK = readList("rotatesIK", readBind);
    binds.connects = readList("connects", readBind);
    return binds;
}

} // namespace qel::skeletonization::skeletonizer
