/*
 * Declares the creator of the classification skeletonizer as one template, with an alias for XML
 * nodes and one for JSON nodes; the source file instantiates both.
 */
#pragma once

#include "config/AbstractCreator.h"

namespace qel::config {

template <typename Node>
class ClassificationCreator : public SkeletonizerCreator<Node> {
public:
    std::unique_ptr<AbstractSkeletonizer> create(SkeletonPipeline& pipeline,
                                                 const Node& node) override;
};

using XMLClassificationSkeletonizer = ClassificationCreator<XmlNode>;
using PtreeClassificationSkeletonizer = ClassificationCreator<JsonNode>;

} // namespace qel::config
