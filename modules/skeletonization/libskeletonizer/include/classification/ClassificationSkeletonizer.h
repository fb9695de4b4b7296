#pragma once

#include "bodyclassifier/TableForest.h"
#include "skeletonizer/BasicSkeletonizer.h"
#include "skeletonizer/UserSamples.h"

#include <array>
#include <string>

namespace qel::skeletonization::skeletonizer {

struct ClassificationParameters {
    std::shared_ptr<classification::bodyclassifier::TableForest> forest;
    SkeletonizerParts parts; ///< The normaliser and the converter are required.
    std::string votesFile;   ///< XML that says which body parts vote for which joint.
    double scale = 0.5;      ///< Samples per pixel of the normalised image, along each axis.
};

/// Sorts a user's pixels into body parts, and puts each joint at the mode of its parts' points.
class ClassificationSkeletonizer final : public BasicSkeletonizer {
public:
    /// Throws `std::runtime_error`, naming the file, for an unusable `votesFile`.
    explicit ClassificationSkeletonizer(const ClassificationParameters& parameters);

private:
    struct Cluster {
        cv::Point3f centre; ///< On the body's surface; not found unless z is above 0.
        int votes = 0;
    };

    void classifyPixels() override;
    void findJoints() override;

    void loadClasses(const std::string& path);
    Cluster findCluster(Joint joint);
    Cluster shiftToMode(cv::Point3f centre, Joint joint) const;
    cv::Point3f locateCollar() const;
    void setJoint(const cv::Point3f& centre, int votes, Joint joint);

    std::shared_ptr<classification::bodyclassifier::TableForest> _forest;
    std::array<std::vector<int>, JOINT_COUNT> _jointClasses;

    // The frame in hand.
    UserSamples _samples;
    std::vector<int> _pixelClasses;
    std::vector<std::vector<cv::Point3f>> _classPoints; ///< A pixel counts once for each tree.
    std::vector<cv::Point3f> _nearPoints;
};

} // namespace qel::skeletonization::skeletonizer
