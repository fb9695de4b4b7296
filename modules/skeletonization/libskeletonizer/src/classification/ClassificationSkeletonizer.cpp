/*
 * Finds joints by sorting a user's sampled pixels into classes and seeking the densest spot among
 * the points of the classes that vote for each joint. `classifyPixels` gathers the real-world
 * points by class, and `findJoints` then pools them, runs a mean shift and moves the result from
 * the visible surface to the joint beneath it. The second relies on the points and samples that
 * the first left behind. Confidences live in the user's record, and both steer the next search and
 * carry over when the votes are indecisive.
 */
#include "classification/ClassificationSkeletonizer.h"

#include "clusterization/GaussianParzenKernel.h"
#include "io/Checks.h"
#include "io/Xml.h"
#include "normalization/Sampling.h"

#include <cassert>
#include <iostream>
#include <numeric>
#include <utility>

namespace qel::skeletonization::skeletonizer {
namespace {

/// How a joint is sought. Lengths are in millimetres.
struct JointSearch {
    float bandwidth = 0;   ///< Of the mean shift's Gaussian.
    float radius = 0;      ///< Points farther from the centre are ignored.
    cv::Point3f offset;    ///< From the surface that the camera sees to the joint beneath it.
    double pixelShare = 0; ///< Of the user's pixels, those that are expected to vote for it.
};

// A joint without a case gets zeros: no offset, no search radius and no expected votes.
JointSearch searchFor(Joint joint)
{
    // clang-format off
    switch (joint) {
    case HEAD:                  return {500, 700, { 0, 10, 111}, 0.05};
    case NECK:                  return {500, 700, { 0,  0,  75}, 0.02};
    case TORSO:                 return {500, 700, { 0,  0,  75}, 0.3};
    case WAIST:                 return {500, 700, { 0,  0, 129}, 0.08};
    case SHOULDER_A:            return {100, 200, {-2, -1,  59}, 0.03};
    case SHOULDER_B:            return {100, 200, { 2, -1,  59}, 0.03};
    case ELBOW_A: case ELBOW_B: return {100, 500, { 0,  0,  47}, 0.03};
    case WRIST_A: case WRIST_B:
    case HAND_A:  case HAND_B:  return {200, 500, { 0,  0,  51}, 0.03};
    case HIP_A:   case HIP_B:   return {400, 500, { 0,  0, 129}, 0.1};
    case KNEE_A:  case KNEE_B:  return {100, 300, { 0,  0,  40}, 0.1};
    case ANKLE_A: case ANKLE_B: return {200, 400, { 0,  0,  50}, 0.02};
    default:                    return {};
    }
    // clang-format on
}

constexpr size_t USUAL_POINT_COUNT = 1100;

float squaredLength(const cv::Point3f& vector)
{
    return vector.dot(vector);
}

utils::io::XmlNode loadClassesDocument(const std::string& path)
{
    try {
        return utils::io::XmlNode::load(path);
    } catch (const std::runtime_error&) {
        std::clog << "Error load file classes" << std::endl;
        throw;
    }
}

} // namespace

ClassificationSkeletonizer::ClassificationSkeletonizer(const ClassificationParameters& parameters)
    : BasicSkeletonizer(parameters.parts), _forest(parameters.forest)
{
    assert(_forest && _normalizer && _coordConverter);
    _scale = parameters.scale;
    loadClasses(parameters.votesFile);
    _nearPoints.reserve(USUAL_POINT_COUNT);
}

void ClassificationSkeletonizer::loadClasses(const std::string& path)
{
    using utils::io::getIndex;
    using utils::io::XmlNode;
    constexpr size_t MAX_CLASSES = 1 << 16;

    const XmlNode config = loadClassesDocument(path).child("config");
    // The classes are counted before the votes are read, since their number is the limit for each
    // vote's class. A class may vote for several joints.
    _classPoints.resize(getIndex(config.child("classes"), "count", MAX_CLASSES + 1));
    for (const XmlNode& vote : config.child("class_votes").children("vote")) {
        const int cls = getIndex(vote, "class", _classPoints.size());
        _jointClasses[getIndex(vote, "joint", JOINT_COUNT)].push_back(cls);
        _classPoints[cls].reserve(USUAL_POINT_COUNT);
    }
}

void ClassificationSkeletonizer::classifyPixels()
{
    // Clearing keeps the capacity, so that later frames seldom allocate.
    for (std::vector<cv::Point3f>& points : _classPoints)
        points.clear();
    _samples.take(_normalizedDepth, _mask, utils::normalization::roundedStep(_scale), *_normalizer,
                  *_coordConverter);

    // Each pixel is classified once by every tree, so its point can be stored as many times as
    // there are trees; `setJoint` divides by their number again.
    for (int tree = 0; tree < _forest->treeCount(); ++tree) {
        _forest->tree(tree).evaluateClasses(_samples.paddedDepth, _samples.pixels, _pixelClasses);
        for (size_t k = 0; k < _pixelClasses.size(); ++k) {
            const size_t cls = _pixelClasses[k];
            // Class 0 is never gathered, so a joint that is tied to it gets no points from it.
            if (cls != 0 && cls < _classPoints.size())
                _classPoints[cls].push_back(_samples.points[k]);
        }
    }
}

void ClassificationSkeletonizer::findJoints()
{
    constexpr int COLLAR_VOTES = 100;

    // Joints that are not found in this frame stay at zero, which `locateCollar` recognises by
    // their depth.
    _joints.assign(JOINT_COUNT, {});
    for (int index = HEAD; index < JOINT_COUNT; ++index) {
        const auto joint = static_cast<Joint>(index);
        const Cluster cluster = findCluster(joint);
        setJoint(cluster.centre, cluster.votes, joint);
    }
    // Must follow the loop, since it is built from joints that already have their offsets, and it
    // replaces what the loop found for this joint. No votes are expected for the collar, so 100
    // votes over 3 trees give 33, which is more than 0 and makes it confident.
    setJoint(locateCollar(), COLLAR_VOTES, COLLAR_A);
}

ClassificationSkeletonizer::Cluster ClassificationSkeletonizer::findCluster(Joint joint)
{
    constexpr double TRACKED_CONFIDENCE = 0.1;

    cv::Point3f sum;
    size_t count = 0;
    for (const int cls : _jointClasses[joint]) {
        sum = std::accumulate(_classPoints[cls].begin(), _classPoints[cls].end(), sum);
        count += _classPoints[cls].size();
    }
    // The empty cluster has a depth of 0, which `setJoint` takes as not found.
    if (count == 0)
        return {};
    const cv::Point3f mean = sum * (1.0 / count);

    const Skeleton& skeleton = *getSkeleton();
    // Starting from the last known position keeps the search on the same cluster from frame to
    // frame; the mean of all points serves when that position is not to be relied on.
    const cv::Point3f start =
        skeleton.confidences[joint] > TRACKED_CONFIDENCE ? skeleton.positions[joint] : mean;
    const float radius = searchFor(joint).radius;
    _nearPoints.clear();
    for (const int cls : _jointClasses[joint]) {
        for (const cv::Point3f& point : _classPoints[cls]) {
            if (squaredLength(point - start) <= radius * radius)
                _nearPoints.push_back(point);
        }
    }
    // Too few points near the start for a mean shift. The mean of all the joint's points stands
    // in, but with a count of 0 or 1, so that it seldom earns confidence.
    if (_nearPoints.size() <= 1)
        return {mean, static_cast<int>(_nearPoints.size())};
    return shiftToMode(start, joint);
}

ClassificationSkeletonizer::Cluster ClassificationSkeletonizer::shiftToMode(cv::Point3f centre,
                                                                            Joint joint) const
{
    constexpr int MAX_ITERATIONS = 100;
    constexpr double LEAST_WEIGHT = 1e-6;
    constexpr float SETTLED_MM = 1;

    const JointSearch search = searchFor(joint);
    // The points of a joint without a search radius all lie at the start, which is then their mode.
    if (search.radius == 0)
        return {centre, static_cast<int>(_nearPoints.size())};
    const float falloff = 1 / (search.bandwidth * search.bandwidth);
    const utils::clusterization::GaussianParzenKernel gaussian;

    int votes = 0;
    for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
        // The points within the radius change as the centre moves, so the votes are counted anew.
        // The final count belongs to the centre before the last move.
        votes = 0;
        float totalWeight = 0;
        cv::Point3f weightedSum;
        for (const cv::Point3f& point : _nearPoints) {
            const float squaredDistance = squaredLength(centre - point);
            if (squaredDistance > search.radius * search.radius)
                continue;
            // The kernel takes the squared distance in bandwidths: 200 mm at a bandwidth of 100
            // gives 4.
            const float weight = gaussian(squaredDistance * falloff);
            ++votes;
            totalWeight += weight;
            weightedSum += weight * point;
        }
        // Guards the division below when no point is left in reach.
        if (totalWeight <= LEAST_WEIGHT)
            return {};

        const cv::Point3f previous = std::exchange(centre, weightedSum / totalWeight);
        // If the centre never settles, the one from the last iteration is used all the same.
        if (squaredLength(centre - previous) <= SETTLED_MM * SETTLED_MM)
            break;
    }
    return {centre, votes};
}

/// The point of the line through neck and torso that lies nearest to the middle of the shoulders.
cv::Point3f ClassificationSkeletonizer::locateCollar() const
{
    for (const Joint joint : {NECK, TORSO, SHOULDER_A, SHOULDER_B}) {
        // Written as a negation so that a NaN depth is refused too.
        if (!(_joints[joint].z > 0))
            return {};
    }
    const cv::Point3f neck = _joints[NECK];
    const cv::Point3f spine = _joints[TORSO] - neck;
    if (squaredLength(spine) == 0)
        return {};
    const cv::Point3f middle = (_joints[SHOULDER_A] + _joints[SHOULDER_B]) * 0.5f;
    // With the neck at (0, 500, 2000), the torso at (0, 100, 2000) and the middle at (10, 450,
    // 2000), the factor is 20000 / 160000 = 0.125 and the collar (0, 450, 2000). The factor is not
    // clamped, so the point may lie beyond either joint.
    return neck + (middle - neck).dot(spine) / squaredLength(spine) * spine;
}

void ClassificationSkeletonizer::setJoint(const cv::Point3f& centre, int votes, Joint joint)
{
    // Between these shares of the expected votes a joint stays as it was, so as not to flicker.
    constexpr double MIN_VOTES_FACTOR = 0.1;
    constexpr double MAX_VOTES_FACTOR = 0.3;
    constexpr float FOUND_CONFIDENCE = 0.75f;

    float& confidence = getSkeleton()->confidences[joint];
    // The position stays at the zero that `findJoints` set.
    if (!(centre.z > 0)) {
        confidence = 0;
        return;
    }
    const JointSearch search = searchFor(joint);
    _joints[joint] = centre + search.offset;

    // With 1000 samples and a knee's share of 0.1, 100 votes are expected and the limits are 10
    // and 30. Over 3 trees, 27 votes make 9 and lose the joint, 60 make 20 and change nothing, and
    // 93 make 31 and find it.
    const int votesPerTree = votes / _forest->treeCount();
    const double expected = _samples.pixels.size() * search.pixelShare;
    if (votesPerTree < static_cast<int>(expected * MIN_VOTES_FACTOR))
        confidence = 0;
    if (votesPerTree > static_cast<int>(expected * MAX_VOTES_FACTOR))
        confidence = FOUND_CONFIDENCE;
}

} // namespace qel::skeletonization::skeletonizer
