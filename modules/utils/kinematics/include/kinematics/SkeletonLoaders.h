#pragma once

#include "kinematics/Skeleton.h"

#include <map>
#include <string>
#include <vector>

namespace qel::utils::kinematics {

/// A loader reads its file when it is constructed, and throws `std::runtime_error`, naming the
/// file, for content that makes no model.
class AbstractSkeletonLoader {
public:
    virtual ~AbstractSkeletonLoader() = default;

    /// False if there was no file to load from.
    virtual bool load(Skeleton* skeleton) = 0;
    virtual const std::string& path() const = 0;
};

/// One entry of a limits file; the bounds are signed, in degrees.
struct BoneLimits {
    struct Axis {
        bool enable;
        float min, max;
    };

    int id;
    Axis x, y, z;
};

/// Puts rotation limits on the bones of a model. A file that does not exist means no limits.
class SkeletonLimitsLoader : public AbstractSkeletonLoader {
public:
    explicit SkeletonLimitsLoader(std::string limitsFile);

    bool load(Skeleton* skeleton) override;
    const std::string& path() const override { return _path; }

private:
    void readFile();

    std::string _path;
    std::vector<BoneLimits> _limits;
};

/// One bone of a skeleton file, in its rest pose against its parent.
struct BoneDescription {
    int id;
    std::string parent; ///< Empty for the root.
    std::vector<std::string> children;
    float angle; ///< Radians about `axis`.
    cv::Point3f axis;
    cv::Point3f position;
};

/// Builds a model from a skeleton file and a limits file.
class XMLSkeletonLoader : public AbstractSkeletonLoader {
public:
    XMLSkeletonLoader(const std::string& skeletonFile, const std::string& limitsBoneFile);

    bool load(Skeleton* skeleton) override;
    const std::string& path() const override { return _path; }

    /// Takes the bones of another skeleton file, unless that is missing or not XML.
    void readFile(const std::string& path);

private:
    std::string _path;
    std::map<std::string, BoneDescription> _descriptions; ///< By name.
    SkeletonLimitsLoader _limitsLoader;
};

} // namespace qel::utils::kinematics
