/*
 * Adjusts a user's bones with knowledge of the body that the chain solver lacks. Two functions
 * work on the measured points before solving: one finds legs inside the trunk, the other mirrors
 * hips. The others work on the solved bones, and later ones build on earlier ones. The spine has
 * to be placed before the torso is oriented, and the head and the collars then use the torso's
 * frame. Palms must be placed before the arms are oriented, because the wrist bone is turned
 * towards the hand. Doubtful joints are reported by zeroing their confidence in the record.
 */
#include "filters/FABRIKCorrections.h"

#include "kinematics/Points.h"

namespace qel::skeletonization::skeletonizer::corrections {
namespace {

using namespace utils::kinematics;

struct Arm {
    bone::Id collar, shoulder, elbow, wrist, hand;
    float side; ///< The sign of the bones' x axis along the arm.
};

constexpr Arm ARMS[] = {
    {bone::COLLAR_A, bone::SHOULDER_A, bone::ELBOW_A, bone::WRIST_A, bone::HAND_A, 1},
    {bone::COLLAR_B, bone::SHOULDER_B, bone::ELBOW_B, bone::WRIST_B, bone::HAND_B, -1},
};

struct Leg {
    bone::Id hip, knee, ankle;
    // Confidences are indexed by joint and positions by bone id, so the ankle is needed in both
    // forms.
    Joint ankleJoint;
};

constexpr Leg LEGS[] = {
    {bone::HIP_A, bone::KNEE_A, bone::ANKLE_A, ANKLE_A},
    {bone::HIP_B, bone::KNEE_B, bone::ANKLE_B, ANKLE_B},
};

const cv::Point3f UP(0, 1, 0);

cv::Point3f segment(const Bones& bones, int from, int to)
{
    return bones[to].position - bones[from].position;
}

// Alignments that take place whatever the bone's threshold.
void align(FABRIKBone& bone, FABRIKBone::Axis axis, const cv::Point3f& vector)
{
    bone.alignBasisAxis(vector, bone.angleThreshold + 1, axis);
}

void alignOwnAxis(FABRIKBone& bone, const cv::Point3f& vector)
{
    bone.alignAxis(vector, bone.angleThreshold + 1);
}

// A plane through the point. The normal is not of unit length, which does not matter as long as
// just the sign of a product with it is used.
struct Face {
    cv::Point3f normal;
    cv::Point3f point;
};

/// A slanted box on the shoulders and the waist that reaches well out in front of the trunk. The
/// normals all point in, or all out.
std::array<Face, 6> torsoBox(const Points& measured, int height)
{
    constexpr float NOMINAL_HEIGHT_MM = 1700;
    // The offsets grow with the user: at 1700 mm the front edge lies 350 nearer the camera and 200
    // lower than the back edge, at 850 mm half of that.
    const cv::Point3f toBack = cv::Point3f(0, 100, 50) * (height / NOMINAL_HEIGHT_MM);
    const cv::Point3f toFront = cv::Point3f(0, -100, -300) * (height / NOMINAL_HEIGHT_MM);

    const cv::Point3f topA = measured[bone::SHOULDER_A];
    const cv::Point3f topB = measured[bone::SHOULDER_B];
    const cv::Point3f across = topA - topB;
    // The waist is a single point, so the bottom edge is made as wide as the shoulders and centred
    // on it.
    const cv::Point3f bottomB = measured[bone::WAIST] - across / 2;
    const cv::Point3f bottomA = bottomB + across;
    const cv::Point3f up = topB - bottomB;
    const cv::Point3f forward = toFront - toBack;

    // The box is a parallelepiped, so opposite faces have opposite normals.
    return {{
        {across.cross(forward), topB + toBack},
        {forward.cross(across), bottomB + toBack},
        {forward.cross(up), bottomA + toBack},
        {up.cross(forward), bottomB + toBack},
        {up.cross(across), bottomB + toFront},
        {across.cross(up), bottomB + toBack},
    }};
}

/// Puts `top` one length of `base` beyond it, upwards and forwards in the frame of `reference`.
void liftAbove(FABRIKBone& base, FABRIKBone& top, const FABRIKBone& reference)
{
    // In an unturned frame a base of length 100 puts the top about 87 higher and 49 nearer the
    // camera.
    const cv::Point3f direction = unit(reference.toWorld({0, 0.9f, -0.5f}));
    top.position = base.position + direction * base.length;
    base.orientAlong(top.position - base.position);
}

bool armPointsAtCamera(const Arm& arm, const Bones& bones)
{
    constexpr double POINTING_DEGREES = 20;
    // The camera is the origin, so the negated shoulder position is the line of sight back to it.
    // A shoulder at (0, 0, 2000) and a wrist at (100, 0, 1500) are about 11 degrees off and count
    // as pointing.
    return isWithinDegrees(segment(bones, arm.shoulder, arm.wrist), -bones[arm.shoulder].position,
                           POINTING_DEGREES);
}

bool armIsStraight(const Arm& arm, const Bones& bones)
{
    constexpr double STRAIGHT_DEGREES = 15;
    // The angle is taken at the shoulder, not at the elbow. With upper arm and forearm of equal
    // length, 15 degrees here is a bend of 30 degrees at the elbow.
    return isWithinDegrees(segment(bones, arm.shoulder, arm.elbow),
                           segment(bones, arm.shoulder, arm.wrist), STRAIGHT_DEGREES);
}

/// Nothing shows how such an arm is twisted, so that is taken from the head and the shoulder.
void orientPointingArm(const Arm& arm, Bones& bones)
{
    const cv::Point3f along = arm.side * segment(bones, arm.shoulder, arm.wrist);
    // The side is already part of the along vector, and this keeps the result pointing upwards for
    // both arms when the shoulders are below the head.
    const cv::Point3f up = segment(bones, bone::HEAD, arm.shoulder).cross(along);
    for (const bone::Id id : {arm.shoulder, arm.elbow, arm.wrist}) {
        align(bones[id], FABRIKBone::X, along);
        align(bones[id], FABRIKBone::Y, up);
    }
}

void orientArmAlongSegments(const Arm& arm, Bones& bones)
{
    for (const auto& [from, to] : {std::pair(arm.shoulder, arm.elbow),
                                   std::pair(arm.elbow, arm.wrist), std::pair(arm.wrist, arm.hand)})
        align(bones[from], FABRIKBone::X, arm.side * segment(bones, from, to));
}

} // namespace

std::vector<int> findLegsInTorso(const Points& measured, int height)
{
    const std::array<Face, 6> box = torsoBox(measured, height);
    const auto hasArea = [](const Face& face) { return hasDirection(face.normal); };
    // Coinciding shoulders, for example, leave faces without a normal. No point is ever in front
    // of such a face, so the count below would mean nothing.
    if (height <= 0 || !std::all_of(box.begin(), box.end(), hasArea))
        return {};

    std::vector<int> inside;
    for (const bone::Id id : {bone::KNEE_A, bone::ANKLE_A, bone::KNEE_B, bone::ANKLE_B}) {
        const size_t inFront = std::count_if(box.begin(), box.end(), [&](const Face& face) {
            return face.normal.dot(measured[id] - face.point) > 0;
        });
        // The normals point out for a user facing the camera and in for one turned round, as the
        // shoulders change sides. A point inside is therefore behind all six faces or in front of
        // all six; a mixed count means outside.
        if (inFront == 0 || inFront == box.size())
            inside.push_back(id);
    }
    return inside;
}

void correctHips(Points& measured)
{
    const cv::Point3f& waist = measured[bone::WAIST];
    if (!hasDepth(waist) || !hasDepth(measured[bone::HIP_A]) || !hasDepth(measured[bone::HIP_B]))
        return;
    for (const Leg& leg : LEGS) {
        // A waist at y 100 and a hip at 130 put the hip at 70. Both hips and the waist need depth,
        // or neither hip is touched.
        if (float& y = measured[leg.hip].y; y > waist.y)
            y = 2 * waist.y - y;
    }
}

void placeSpine(const Points& measured, Bones& bones)
{
    for (const bone::Id id : {bone::WAIST, bone::TORSO, bone::NECK, bone::HEAD}) {
        // A negative length or a missing point ends the placing, and the bones already handled
        // keep their measured positions. The head's length is exempt because no bone is laid out
        // with it here.
        if ((id != bone::HEAD && bones[id].length < 0) || !hasDepth(measured[id]))
            return;
        bones[id].position = measured[id];
    }

    FABRIKBone& neck = bones[bone::NECK];
    neck.placeChildren();
    // The collar point is stepped over, and then set on the line from the neck to the torso.
    for (FABRIKBone* child = &neck; child->parent && child->id != bone::WAIST;
         child = child->parent) {
        FABRIKBone& parent = *child->parent;
        if (parent.id == bone::TORSO)
            parent.position =
                placeAtDistance(neck.position, parent.position, parent.length + child->length);
        else if (parent.id != bone::COLLAR)
            parent.position = placeAtDistance(child->position, parent.position, parent.length);
    }
    FABRIKBone& collar = bones[bone::COLLAR];
    if (hasDirection(segment(bones, bone::NECK, bone::TORSO)))
        collar.position =
            placeAtDistance(neck.position, bones[bone::TORSO].position, collar.length);
}

void orientTorso(Bones& bones)
{
    // With the shoulders above the torso and A on the +x side, this points towards the camera, and
    // the next product points towards A. That is the x axis the side signs of the arms rely on.
    const cv::Point3f forward = segment(bones, bone::TORSO, bone::SHOULDER_B)
                                    .cross(segment(bones, bone::TORSO, bone::SHOULDER_A));
    const cv::Point3f across = forward.cross(segment(bones, bone::TORSO, bone::NECK));
    for (const auto& [id, above] :
         {std::pair(bone::WAIST, bone::TORSO), std::pair(bone::TORSO, bone::NECK),
          std::pair(bone::COLLAR, bone::NECK), std::pair(bone::NECK, bone::HEAD)}) {
        align(bones[id], FABRIKBone::X, across);
        alignOwnAxis(bones[id], segment(bones, id, above));
    }
    bones[bone::HEAD].orientation = bones[bone::NECK].orientation;
}

void correctHead(Bones& bones, Skeleton& record)
{
    FABRIKBone &collar = bones[bone::COLLAR], &neck = bones[bone::NECK], &head = bones[bone::HEAD];
    if (!hasDepth(head.position) || !hasDepth(neck.position))
        return;
    // The neck comes first because the head is compared with it afterwards, and lifting the neck
    // may leave the head below it.
    if (hasDepth(collar.position) && collar.position.y > neck.position.y) {
        liftAbove(collar, neck, collar);
        record.confidences[NECK] = 0;
    }
    if (neck.position.y > head.position.y) {
        liftAbove(neck, head, bones[bone::TORSO]);
        record.confidences[HEAD] = 0;
    }
}

void orientLegs(Bones& bones)
{
    constexpr double FOLLOWED_DEGREES = 10;

    for (const auto& leg : LEGS) {
        FABRIKBone& hip = bones[leg.hip];
        const cv::Point3f thigh = segment(bones, leg.hip, leg.knee);
        // Compares where the hip's present orientation points with where the thigh now lies.
        // Beyond the limit both hip and knee keep their orientation, and the ankle still copies
        // the knee.
        if (isWithinDegrees(hip.toWorld(hip.direction), thigh, FOLLOWED_DEGREES)) {
            // The y axis runs up the leg, against the thigh, hence the sign.
            align(hip, FABRIKBone::Y, -thigh);
            align(bones[leg.knee], FABRIKBone::Y, segment(bones, leg.ankle, leg.knee));
        }
        bones[leg.ankle].orientation = bones[leg.knee].orientation;
    }
}

void placeCollars(const Points& measured, Bones& bones)
{
    const cv::Point3f torsoUp = bones[bone::TORSO].toWorld(UP);
    const cv::Point3f& collarPoint = bones[bone::COLLAR].position;
    for (const Arm& arm : ARMS) {
        FABRIKBone& collar = bones[arm.collar];
        // Without the collar point each collar stays where it was measured, rather than at the
        // camera.
        collar.position = hasDepth(collarPoint) ? collarPoint : measured[arm.collar];
        const cv::Point3f toShoulder = segment(bones, arm.collar, arm.shoulder);
        collar.orientAlong(toShoulder);
        alignOwnAxis(collar, toShoulder);
        // A shoulder lying on its collar gives no axis to twist about.
        if (hasDirection(toShoulder)) {
            const Eigen::AngleAxisf twist(angleBetweenVectors(collar.toWorld(UP), torsoUp),
                                          toVector(arm.side * unit(toShoulder)));
            collar.orientation = collar.orientation * twist;
        }
    }
}

void alignPalms(Bones& bones)
{
    constexpr float PALM_PER_FOREARM = 0.2f;

    for (const Arm& arm : ARMS) {
        const cv::Point3f& wrist = bones[arm.wrist].position;
        if (hasDepth(wrist) && hasDepth(bones[arm.elbow].position))
            bones[arm.hand].position =
                wrist + PALM_PER_FOREARM * segment(bones, arm.elbow, arm.wrist);
    }
}

void orientArms(Bones& bones)
{
    for (const Arm& arm : ARMS) {
        if (armPointsAtCamera(arm, bones) && armIsStraight(arm, bones))
            orientPointingArm(arm, bones);
        else
            orientArmAlongSegments(arm, bones);
        bones[arm.hand].orientation = bones[arm.wrist].orientation;
    }
}

void checkAnklesNearWrists(const Bones& bones, Skeleton& record)
{
    constexpr double NEAR_MM = 200;

    for (const Leg& leg : LEGS) {
        for (const Arm& arm : ARMS) {
            if (cv::norm(segment(bones, leg.ankle, arm.wrist)) < NEAR_MM)
                record.confidences[leg.ankleJoint] = 0;
        }
    }
}

} // namespace qel::skeletonization::skeletonizer::corrections
