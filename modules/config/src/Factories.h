/*
 * Declares registries for the creators of skeletonizers, filters and orientation finders, one set
 * for JSON nodes and one for XML nodes. Each fills itself in its constructor, so a loader that
 * holds one as a member can look up names at once.
 */
#pragma once

#include "config/AbstractCreator.h"
#include "config/AbstractFactory.h"

namespace qel::config {

struct PtreeSkeletonizerFactory : AbstractFactory<SkeletonizerCreator<JsonNode>> {
    PtreeSkeletonizerFactory();
};

struct PtreeFilterFactory : AbstractFactory<FilterCreator<JsonNode>> {
    PtreeFilterFactory();
};

/// Its key "Dummy" holds a null creator, which stands for no finder.
struct PtreeOrientationFactory : AbstractFactory<OrientationCreator<JsonNode>> {
    PtreeOrientationFactory();
};

struct XMLSkeletonizerFactory : AbstractFactory<SkeletonizerCreator<XmlNode>> {
    XMLSkeletonizerFactory();
};

struct XMLFilterFactory : AbstractFactory<FilterCreator<XmlNode>> {
    XMLFilterFactory();
};

struct XMLOrientationFactory : AbstractFactory<OrientationCreator<XmlNode>> {
    XMLOrientationFactory();
};

} // namespace qel::config
