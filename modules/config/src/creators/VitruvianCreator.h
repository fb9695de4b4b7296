/*
 * Declares the creator of the Vitruvian skeletonizer as one template, with an alias for XML and
 * one for JSON.
 */
#pragma once

#include "config/AbstractCreator.h"

namespace qel::config {

template <typename Node>
class VitruvianCreator : public SkeletonizerCreator<Node> {
public:
    std::unique_ptr<AbstractSkeletonizer> create(SkeletonPipeline& pipeline,
                                                 const Node& node) override;
};

using XMLVitruvian = VitruvianCreator<XmlNode>;
using PtreeVitruvian = VitruvianCreator<JsonNode>;

} // namespace qel::config
