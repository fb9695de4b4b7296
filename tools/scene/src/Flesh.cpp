/*
 * Covers a figure's bones with ellipsoids and swept spheres, each tagged with the bone it belongs
 * to. Sculptor's constructor adds the trunk, head, limbs and any hem to one set of solids, which
 * fleshOf then takes out. The helpers `along`, addEllipsoid and addSweep multiply lengths by the
 * body's scale, so the sizes passed to them must not include it. Clothing has no solids of its own
 * except the hem: it thickens the radii beneath it.
 */
#include "Flesh.h"

#include "Anatomy.h"
#include "Geometry.h"

#include <algorithm>

namespace qel::scene {
namespace {

/// A cross-section of the average trunk, in millimetres.
struct Section {
    float height; ///< Above the hips.
    float halfWidth;
    float halfDepth;
    float fatness; ///< How much of a change of girth shows here.
    // The factor of the shape that widens this section.
    float Shape::*widthFactor;
};

// Heights must ascend, because trunkSizeAt searches upwards and addTrunk takes the last as the
// top. addTrunk also uses row 1 as the waist and row 2 as the chest.
constexpr std::array<Section, 4> TRUNK{{
    {0, 168, 110, 0.8f, &Shape::hipWidth},
    {170, 145, 100, 1.15f, &Shape::waistWidth},
    {345, 160, 112, 0.75f, &Shape::shoulderWidth},
    {465, 135, 72, 0.5f, &Shape::shoulderWidth},
}};

/// Lays solids on a figure. Its lengths are those of a body of scale 1.
class Sculptor {
public:
    Sculptor(const Person& person, const Figure& figure)
        : _shape(person.shape), _pose(person.pose), _figure(figure)
    {
        addTrunk();
        addHead();
        for (const Side side : SIDES) {
            addArm(side);
            addLeg(side);
        }
        if (_shape.hem > 0)
            addHem();
    }

    Solids takeSolids() { return std::move(_solids); }

private:
    /// The point `fraction` of the way along a bone, displaced in the bone's axes.
    cv::Point3f along(Bone bone, float fraction, const cv::Point3f& displacement = {}) const
    {
        const BoneFrame& frame = _figure.bone(bone);
        return mix(frame.start, frame.end, fraction) + frame.rotation * displacement * _shape.scale;
    }

    void addEllipsoid(Bone bone, const cv::Point3f& centre, const cv::Point3f& halfAxes)
    {
        _solids.ellipsoids.emplace_back(bone, centre, _figure.bone(bone).rotation,
                                        halfAxes * _shape.scale);
    }

    void addSweep(Bone bone, const cv::Point3f& start, float startRadius, const cv::Point3f& end,
                  float endRadius)
    {
        _solids.sweptSpheres.emplace_back(bone, start, startRadius * _shape.scale, end,
                                          endRadius * _shape.scale);
    }

    /// A whole limb bone, with a third radius where its muscle is.
    void addLimb(Bone bone, float startRadius, float muscleRadius, float endRadius)
    {
        constexpr float MUSCLE_AT = 0.35f;
        // The two sweeps meet at the muscle with the same radius, so the surface has no step
        // there.
        addSweep(bone, along(bone, 0), startRadius, along(bone, MUSCLE_AT), muscleRadius);
        addSweep(bone, along(bone, MUSCLE_AT), muscleRadius, along(bone, 1), endRadius);
    }

    // A `fatness` of 0 ignores girth and 1 takes it whole: girth 1.4 at 0.5 gives 1.2.
    float girth(float fatness) const { return 1 + (_shape.girth - 1) * fatness; }
    float limbGirth(float fatness) const { return girth(fatness) * _shape.limbWidth; }

    /// The bare half-width and half-depth.
    cv::Point2f sizeOf(const Section& section) const
    {
        // Girth adds less to the width than to the depth, so a stout trunk is rounder. At the
        // waist, girth 1.4 makes the half-depth 100 * 1.46 = 146, but the half-width 145 * 1.345 =
        // 195.
        return {section.halfWidth * _shape.*section.widthFactor * girth(0.75f * section.fatness),
                section.halfDepth * girth(section.fatness)};
    }

    cv::Point2f trunkSizeAt(float height) const
    {
        // The search skips the first row, so that there is always one below, and the last, which
        // is then the answer if no other fits.
        const auto above =
            std::find_if(TRUNK.begin() + 1, TRUNK.end() - 1,
                         [&](const Section& section) { return section.height >= height; });
        const Section& below = *(above - 1);
        const float t = (height - below.height) / (above->height - below.height);
        // This easing is flat at both ends, so the outline has no kink at a section. At height
        // 42.5, t = 0.25 becomes 0.156 and the average half-width is 168 - 23 * 0.156 = 164.4.
        return mix(sizeOf(below), sizeOf(*above), t * t * (3 - 2 * t));
    }

    /// The bone of the spine at a height above the hips, and the fraction of the way along it.
    static std::pair<Bone, float> spineAt(float height)
    {
        // Fractions of a bone rather than lengths, so the trunk's length is already accounted for
        // by the figure. Height 170, for instance, is halfway up the abdomen.
        if (height < WAIST_HEIGHT)
            return {Bone::PELVIS, height / WAIST_HEIGHT};
        if (height < TORSO_HEIGHT)
            return {Bone::ABDOMEN, (height - WAIST_HEIGHT) / (TORSO_HEIGHT - WAIST_HEIGHT)};
        return {Bone::CHEST, (height - TORSO_HEIGHT) / (SHOULDER_HEIGHT - TORSO_HEIGHT)};
    }

    void addTrunk()
    {
        // The centres lie about 42 apart along an average spine, well within the half-heights of
        // 70 to 105, so the slices overlap even when the spine bends.
        constexpr int SLICES = 12;
        for (int slice = 0; slice < SLICES; ++slice) {
            const float t = slice / (SLICES - 1.f);
            const float height = t * TRUNK.back().height;
            const auto [bone, fraction] = spineAt(height);
            const cv::Point2f size = trunkSizeAt(height);
            // A top hangs free around the waist and lies close on the shoulders.
            const float cloth = mix(_shape.trousers, _shape.top, std::min(1.f, 6 * t)) *
                                std::min(1.f, 2.4f - 2 * t);
            // The cloth is the trousers' at t = 0 and purely the top's from t = 1/6; beyond t =
            // 0.7 it thins, to 0.4 of the top at the shoulders.
            addEllipsoid(bone, along(bone, fraction),
                         {size.x + cloth, mix(105.f, 70.f, t * t), size.y + cloth});
        }

        const cv::Point2f waist = sizeOf(TRUNK[1]);
        if (_shape.belly > 0) {
            // As deep as the clothed waist but moved forwards by `belly`, so it stands out by
            // about that much.
            addEllipsoid(Bone::ABDOMEN, along(Bone::ABDOMEN, 0.35f, offset(0, 0, _shape.belly)),
                         {0.9f * waist.x + _shape.top, 160, waist.y + _shape.top});
        }
        if (_shape.bust > 0) {
            constexpr float RADIUS = 60;
            // Places the front of the ridge `bust` beyond the clothed chest. For an average chest,
            // top 10 and bust 20, the centre is at 112 + 10 + 20 - 60 = 82 and the front at 142.
            const float front = sizeOf(TRUNK[2]).y + _shape.top + _shape.bust - RADIUS;
            addSweep(Bone::CHEST, along(Bone::CHEST, 0.33f, offset(65, 0, front)), RADIUS,
                     along(Bone::CHEST, 0.33f, offset(-65, 0, front)), RADIUS);
        }
    }

    void addHead()
    {
        const cv::Point3f skull = cv::Point3f(77, 110, 97) * _shape.headSize;
        const float neck = 52 * girth(0.5f);
        const float hair = _shape.hair;
        addSweep(Bone::NECK, along(Bone::NECK, 0), neck + 6, along(Bone::HEAD, 0.3f), neck);
        addEllipsoid(Bone::HEAD, along(Bone::HEAD, 1), skull);
        // Set up and back, the hair leaves the face bare: on a head of size 1 it reaches forwards
        // to 72 + hair, against the skull's 97.
        addEllipsoid(Bone::HEAD, along(Bone::HEAD, 1, offset(0, 20, -15)),
                     skull + cv::Point3f(hair, hair - 25, hair - 10));
        if (_shape.longHair > 0) {
            // The upper end stays 90 above the head joint whatever the length; the lower end is at
            // -(longHair + 10), so 200 spans 90 to -210.
            const float drop = _shape.longHair / 2;
            addEllipsoid(Bone::HEAD, along(Bone::HEAD, 1, offset(0, 40 - drop, -40)),
                         {skull.x + hair + 15, drop + 50, 75});
        }
    }

    void addArm(Side side)
    {
        const float sleeve = 0.6f * _shape.top;
        const float cuff = _shape.longSleeves ? sleeve : 0;
        const float shoulder = 52 * limbGirth(0.6f) + 0.6f * sleeve;
        // Upper arm and forearm share this radius, which keeps the elbow smooth. Only long sleeves
        // add cloth from here down.
        const float elbow = 40 * limbGirth(0.7f) + cuff;

        const Bone clavicle = onSide(side, Bone::CLAVICLE_A);
        addSweep(clavicle, along(clavicle, 0.15f, offset(0, 50, -12)), shoulder,
                 along(clavicle, 0.9f), shoulder);
        addLimb(onSide(side, Bone::UPPER_ARM_A), shoulder, 48 * limbGirth(0.9f) + sleeve, elbow);
        addLimb(onSide(side, Bone::FOREARM_A), elbow, 39 * limbGirth(0.7f) + cuff,
                27 * limbGirth(0.4f) + 0.5f * cuff);

        const Bone hand = onSide(side, Bone::HAND_A);
        if (_pose.arms[side].fist)
            addEllipsoid(hand, along(hand, 0.6f), {36, 58, 44});
        else
            addEllipsoid(hand, along(hand, 0.5f), {20, 98, 46});
    }

    void addLeg(Side side)
    {
        const float cloth = _shape.trousers;
        const float knee = 54 * limbGirth(0.6f) + cloth;
        addLimb(onSide(side, Bone::THIGH_A), 84 * limbGirth(0.8f) + 0.5f * cloth,
                77 * limbGirth(0.9f) + 0.7f * cloth, knee);
        addLimb(onSide(side, Bone::SHIN_A), knee, 53 * limbGirth(0.6f) + cloth,
                35 * limbGirth(0.4f) + cloth);

        const Bone foot = onSide(side, Bone::FOOT_A);
        constexpr float HEEL = 40, TOES = 28;
        // Heel and toes touch the sole and end exactly at HEEL_BACK and TOES_FORWARD: 20 + 40 = 60
        // behind the ankle, 162 + 28 = 190 ahead. lowestSole in Figure.cpp measures the same
        // corners, so keep them in step or feet will sink or float.
        addSweep(foot, along(foot, 0, offset(0, HEEL - ANKLE_HEIGHT, HEEL - HEEL_BACK)), HEEL,
                 along(foot, 0, offset(0, TOES - ANKLE_HEIGHT, TOES_FORWARD - TOES)), TOES);
        addEllipsoid(foot, along(foot, 0, offset(0, 34 - ANKLE_HEIGHT, 85)), {48, 34, 100});
    }

    /// Cloth stretched from thigh to thigh, in bands, each half of which goes with its own leg.
    void addHem()
    {
        constexpr float BAND = 50;
        for (float drop = 0; drop <= _shape.hem; drop += BAND) {
            // A hem longer than the thigh gives more than 1, and the cloth goes on in line with
            // the thigh: 450 gives 1.08.
            const float fraction = drop / THIGH_LENGTH;
            const float radius = mix(92.f, 72.f, fraction) * limbGirth(0.8f) + 0.5f * _shape.top;
            const cv::Point3f middle =
                (along(Bone::THIGH_A, fraction) + along(Bone::THIGH_B, fraction)) / 2;
            for (const Side side : SIDES) {
                const Bone thigh = onSide(side, Bone::THIGH_A);
                addSweep(thigh, along(thigh, fraction), radius, middle, radius);
            }
        }
    }

    const Shape& _shape;
    const Pose& _pose;
    const Figure& _figure;
    Solids _solids;
};

} // namespace

Solids fleshOf(const Person& person, const Figure& figure)
{
    return Sculptor(person, figure).takeSolids();
}

} // namespace qel::scene
