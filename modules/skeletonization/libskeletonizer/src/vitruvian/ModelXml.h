#pragma once

#include "io/Xml.h"

#include <Eigen/Core>

namespace qel::skeletonization::skeletonizer {

/// The root element of a model file, which is called after what it holds: "skeleton" or "mesh".
inline utils::io::XmlNode loadModelXml(const std::string& path, const std::string& rootName)
{
    const std::optional<utils::io::XmlNode> document = utils::io::XmlNode::tryLoad(path);
    if (!document)
        throw std::runtime_error("Not load " + rootName + " from file: " + path);
    return document->child(rootName);
}

inline Eigen::Vector3f readXyz(const utils::io::XmlNode& element)
{
    return {element.get<float>("x"), element.get<float>("y"), element.get<float>("z")};
}

} // namespace qel::skeletonization::skeletonizer
