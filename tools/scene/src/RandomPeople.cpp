/*
 * Draws random shapes, poses and people from the caller's generator. The draws go through Dice, so
 * the same generator state gives the same person, and adding or reordering a draw changes the
 * results that follow. Poser works from the trunk to the legs to the arms: stances adjust the
 * trunk, and arms depend on its lean and are redrawn while they run inside the body. randomPerson
 * draws the shape first, because the pose is tested against it.
 */
#include "scene/RandomPeople.h"

#include "Anatomy.h"
#include "Flesh.h"
#include "Geometry.h"

#include <algorithm>

namespace qel::scene {
namespace {

/// An expression that throws more than once is a braced list, whose order of evaluation is fixed.
class Dice {
public:
    explicit Dice(cv::RNG& rng) : _rng(rng) {}

    // The generator is held by reference, so several Dice on one generator continue a single
    // sequence.
    float between(float low, float high) { return _rng.uniform(low, high); }
    float within(float limit) { return between(-limit, limit); }
    float about(float deviation) { return static_cast<float>(_rng.gaussian(deviation)); }
    bool chance(float percent) { return between(0, 100) < percent; }
    Side side() { return chance(50) ? SIDE_A : SIDE_B; }

    /// From `low` to `high`, the smaller values more often.
    float mostlyLow(float low, float high)
    {
        const float t = between(0, 1);
        // Squaring puts half of the draws in the lowest quarter: from 0 to 20, half are below 5.
        return mix(low, high, t * t);
    }

    cv::Point3f offsetBetween(const cv::Point3f& low, const cv::Point3f& high)
    {
        const cv::Point3f drawn{between(low.x, high.x), between(low.y, high.y),
                                between(low.z, high.z)};
        // Both corners are given as out, up and forward; this turns forward into -z.
        return offset(drawn.x, drawn.y, drawn.z);
    }

    /// One of `choices`, by their `percent`.
    template <typename Choice, size_t COUNT>
    const Choice& pick(const Choice (&choices)[COUNT])
    {
        // Subtracts each share until the rest falls below zero. Among the stances, a draw of 55
        // leaves 7 after `stand` and -3 after `step`, so it steps. The last choice is not tested
        // and takes whatever remains, including rounding.
        float left = between(0, 100);
        return *std::find_if(choices, choices + COUNT - 1,
                             [&](const Choice& choice) { return (left -= choice.percent) < 0; });
    }

private:
    cv::RNG& _rng;
};

Side otherThan(Side side)
{
    return side == SIDE_A ? SIDE_B : SIDE_A;
}

/// Whether the axis of an arm, from the elbow on, runs inside the trunk, the head or a leg.
bool hasArmInBody(const Person& person)
{
    const Figure figure = figureOf(person);
    std::vector<cv::Point3f> points;
    for (const Side side : SIDES) {
        const BoneFrame& forearm = figure.bone(onSide(side, Bone::FOREARM_A));
        // Four points stand for each arm: elbow, mid-forearm, wrist and hand joint. The upper arm
        // is left out, as it starts at the trunk anyway.
        points.insert(points.end(), {forearm.start, (forearm.start + forearm.end) / 2, forearm.end,
                                     figure.joints[onSide(side, Joint::HAND_A)]});
    }

    // Solids of both arms are skipped, since an arm's points lie inside its own flesh; one arm
    // crossing the other therefore doesn't count. The ranges rely on `Bone` listing each arm from
    // upper arm to hand without other bones in between.
    const auto isArm = [](Bone bone) {
        return (bone >= Bone::UPPER_ARM_A && bone <= Bone::HAND_A) ||
               (bone >= Bone::UPPER_ARM_B && bone <= Bone::HAND_B);
    };
    bool inside = false;
    fleshOf(person, figure).forEach([&](const auto& solid) {
        for (const cv::Point3f& point : points)
            inside = inside || (!isArm(solid.bone) && solid.contains(point));
    });
    return inside;
}

/// Draws one pose. Angles are degrees, and lengths millimetres on a body of scale 1.
class Poser : private Dice {
public:
    Poser(cv::RNG& rng, const Shape& shape) : Dice(rng), _shape(shape) {}

    Pose draw()
    {
        // Keep this order: stances add to the trunk's angles or replace them, and hangingArm and
        // the test of the arms read the final trunk and legs.
        poseTrunk();
        poseLegs();
        poseArms();
        return _pose;
    }

private:
    struct Choice {
        float percent;
        void (Poser::*apply)();
    };

    void poseTrunk()
    {
        // About one trunk in seven gets three times the usual spread of bends.
        const float liveliness = chance(15) ? 3 : 1;
        _pose.pelvis = {about(3), about(2 * liveliness), about(4)};
        _pose.spine = {about(6 * liveliness), about(5 * liveliness), about(10 * liveliness)};
        _pose.spine.forward = std::max(_pose.spine.forward, -25.f);
        _pose.head = {5 + about(12), about(7), about(18)};
    }

    void poseLegs()
    {
        static constexpr Choice STANCES[] = {
            {48, &Poser::stand}, {10, &Poser::step}, {9, &Poser::kick},       {9, &Poser::squat},
            {8, &Poser::sit},    {8, &Poser::lunge}, {8, &Poser::bendForward}};
        // Both legs share one spread, with small differences. These are starting values, which the
        // chosen stance then adds to or overwrites, so it has to run after them and before the
        // ankles are set.
        const float spread = mostlyLow(-1, 16);
        for (Leg& leg : _pose.legs)
            leg = {spread + about(2), about(4), between(-5, 25), mostlyLow(0, 20)};
        (this->*pick(STANCES).apply)();

        // Soles stay level as far as an ankle bends.
        for (Leg& leg : _pose.legs)
            leg.ankle = std::clamp(leg.knee - leg.forward, -35.f, 30.f);
    }

    // Thigh and shin slant by equal and opposite angles, which keeps the ankle roughly below the
    // hip: a knee of 20 degrees tips the thigh 10 forwards and the shin 10 back.
    void stand()
    {
        for (Leg& leg : _pose.legs)
            leg.forward += leg.knee / 2;
    }

    void step()
    {
        const Side leading = side();
        _pose.legs[leading].forward = between(5, 35);
        _pose.legs[otherThan(leading)].forward = -between(0, 22);
        for (Leg& leg : _pose.legs)
            leg.knee = mostlyLow(0, 50);
    }

    void kick()
    {
        // The other leg keeps its starting values and carries the body.
        Leg& leg = _pose.legs[side()];
        const bool sideways = chance(25);
        leg.out = sideways ? between(15, 60) : between(-8, 20);
        leg.forward = sideways ? between(-10, 40) : between(10, 90);
        leg.knee = sideways ? mostlyLow(0, 90) : between(0, 115);
    }

    void squat()
    {
        const float hips = between(20, 95);
        // Knees bend more than hips, to bring the feet back under the body, but less so in a
        // shallow squat: hips at 20 add only 6 to 16 degrees, while from 50 on they add the full
        // 15 to 40.
        const float knees = hips + between(15, 40) * std::min(1.f, hips / 50);
        const float spread = between(0, 10 + hips / 3);
        for (Leg& leg : _pose.legs)
            leg = {spread + about(3), hips + about(3), between(-10, 10), knees + about(3)};
        _pose.pelvis.forward += hips * between(0.05f, 0.45f);
        _pose.spine.forward += between(0, 15);
    }

    void sit()
    {
        const float hips = between(68, 92);
        const float knees = hips + between(-30, 25);
        const float spread = between(0, 30);
        for (Leg& leg : _pose.legs)
            leg = {spread + about(4), hips + about(3), between(-20, 5), knees + about(7)};
        _pose.pelvis.forward += between(-18, 12);
        _pose.spine.forward += between(0, 20);
    }

    void lunge()
    {
        const Side leading = side();
        Leg& bent = _pose.legs[leading];
        Leg& trailing = _pose.legs[otherThan(leading)];
        const float depth = between(0.3f, 1);
        // Either to the side, with the trailing leg stretched outwards, or forwards, with it
        // behind. `depth` scales the bent leg's main angles together so that hip and knee stay in
        // proportion.
        if (chance(35)) {
            bent = {35 * depth, 50 * depth, between(0, 20), between(60, 90) * depth};
            trailing.out = 15 + 25 * depth;
        } else {
            bent.forward = 80 * depth;
            bent.knee = between(65, 100) * depth;
            trailing.forward = -between(10, 30);
            trailing.knee = between(10, 75) * depth;
        }
        _pose.pelvis.forward += between(0, 20);
    }

    void bendForward()
    {
        const float total = between(15, 100);
        const float inHips = between(0.45f, 0.75f);
        // Replaces the trunk's forward bends instead of adding to them, so that they sum to
        // `total`: 80 with 0.6 in the hips is 48 and 32. The head then tips back by up to a third
        // of it, to look ahead.
        _pose.pelvis.forward = total * inHips;
        _pose.spine.forward = total * (1 - inHips);
        _pose.head.forward -= between(0, total / 3);
        const float knees = mostlyLow(0, 50);
        for (Leg& leg : _pose.legs) {
            leg.knee += knees;
            // Legs don't follow the pelvis, so this slant sets the hips behind the feet, as a
            // counterweight to the trunk.
            leg.forward += leg.knee / 2 + total / 10;
        }
    }

    void poseArms()
    {
        static constexpr Choice GESTURES[] = {
            {14, &Poser::hangBothArms}, {34, &Poser::useOneArm}, {15, &Poser::mirrorArms},
            {9, &Poser::joinHands},     {5, &Poser::crossArms},  {23, &Poser::useBothArms}};
        constexpr int ATTEMPTS = 30;
        // Chosen once, outside the loop, so that gestures which often fail the test are not drawn
        // less often for it.
        const Choice& gesture = pick(GESTURES);
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            (this->*gesture.apply)();
            for (Arm& arm : _pose.arms) {
                arm.roll = between(-90, 90);
                // Belongs before the test, because the wrist's bend moves the hand joint.
                arm.wrist = about(15);
                arm.fist = chance(45);
            }
            if (!hasArmInBody({{}, 0, _pose, _shape}))
                return;
        }
        // Reached when all attempts failed: both arms simply go 30 degrees out, with default
        // values for the rest.
        _pose.arms.fill({30});
    }

    void hangBothArms() { _pose.arms = {hangingArm(), hangingArm()}; }
    void useBothArms() { _pose.arms = {activeArm(), activeArm()}; }

    void useOneArm()
    {
        hangBothArms();
        const Side active = side();
        _pose.arms[active] = activeArm();
    }

    void mirrorArms()
    {
        // One draw serves both arms; the small changes that follow keep the pose from being
        // perfectly symmetrical. The absolute value stops an elbow from bending backwards.
        _pose.arms.fill(activeArm());
        for (Arm& arm : _pose.arms) {
            arm.out += about(4);
            arm.forward += about(4);
            arm.elbow = std::abs(arm.elbow + about(6));
        }
    }

    void joinHands()
    {
        const cv::Point3f meeting = offsetBetween({-120, -480, 170}, {120, 200, 520});
        const float apart = mostlyLow(25, 160);
        // Mirroring restates the common point for each side, and `apart` then moves each hand
        // outwards. With the point at 50 and `apart` 30, the hands end up at 80 and 20 in the
        // chest's axes, 60 apart.
        for (const Side side : SIDES)
            _pose.arms[side] = reaching(onSide(side, meeting) + offset(apart, 0, 0));
    }

    void crossArms()
    {
        for (Arm& arm : _pose.arms) {
            // The negative first coordinates put each hand 70 to 170 past the midline, on the
            // other side's half.
            const cv::Point3f hand = offsetBetween({-170, -260, 130}, {-70, -90, 240});
            arm = armReaching(_shape, hand * _shape.scale, between(35, 75));
        }
    }

    /// Follows gravity rather than a trunk that leans forward.
    Arm hangingArm()
    {
        // Arm angles are relative to the chest, so in a trunk leaning by 40 degrees an arm needs
        // 40 forwards to hang straight down. Drawing half to all of it leaves some stiffness.
        const float lean = _pose.pelvis.forward + _pose.spine.forward;
        // Holds the arms clear of a wider trunk: girth 1.4 adds 8 degrees.
        const float stoutness = std::max(0.f, 20 * (_shape.girth - 1));
        return {between(2, 14) + stoutness, lean * between(0.5f, 1) + about(7), between(-40, 10),
                between(5, 30)};
    }

    Arm activeArm()
    {
        // Hand positions: out, up and forward of the middle of the shoulders.
        struct Aim {
            float percent;
            cv::Point3f low, high;
        };
        const Aim aims[] = {{69, {-250, -450, 150}, {480, 310, 560}}, // in front
                            {10, {0, 120, -40}, {170, 380, 190}},     // head
                            {9, {150, -480, -40}, {250, -340, 110}},  // hip
                            {12, {-120, -300, 120}, {140, 0, 220}}};  // chest
        if (chance(42))
            return swungArm();
        const Aim& aim = pick(aims);
        return reaching(offsetBetween(aim.low, aim.high));
    }

    Arm swungArm()
    {
        const float raised = between(10, 175);
        // A bearing of 0 is out to the side and 90 is forwards. Low arms may reach further behind
        // than raised ones.
        const float bearing = between(raised < 70 ? -50 : -20, 110) * DEGREE;
        // The added twist grows as the arm goes out sideways. With the arm straight out, a twist
        // of 0 bends the forearm forwards and 90 bends it up.
        return {raised * std::cos(bearing), raised * std::sin(bearing),
                between(-70, 30) + std::min(raised, 90.f) * std::cos(bearing) * between(0, 1.f),
                mostlyLow(0, 135)};
    }

    Arm reaching(const cv::Point3f& hand)
    {
        // Mostly low angles, so that elbows tend to point down.
        return armReaching(_shape, hand * _shape.scale, mostlyLow(10, 85));
    }

    const Shape& _shape;
    Pose _pose;
};

} // namespace

Shape randomShape(cv::RNG& rng)
{
    Dice dice(rng);
    Shape shape;
    shape.scale = dice.between(0.87f, 1.12f);
    // Four in five are near average, never below 0.82; the others spread evenly up to 1.4.
    shape.girth = dice.chance(80) ? std::max(0.82f, 1 + dice.about(0.09f)) : dice.between(1, 1.4f);
    for (float* length : {&shape.trunkLength, &shape.armLength, &shape.legLength, &shape.headSize})
        *length += dice.about(0.03f);
    for (float* width :
         {&shape.shoulderWidth, &shape.waistWidth, &shape.hipWidth, &shape.limbWidth})
        *width += dice.about(0.06f);

    // Grows with the square of the girth: at 1.4 the largest belly is 45 * 1.96 = 88.
    shape.belly = dice.chance(40) ? dice.mostlyLow(0, 45) * shape.girth * shape.girth : 0;
    shape.bust = dice.chance(40) ? dice.between(5, 40) : 0;
    shape.hair = dice.mostlyLow(0, 30);
    shape.longHair = dice.chance(25) ? dice.between(100, 280) : 0;
    shape.top = dice.mostlyLow(2, 32);
    shape.trousers = dice.mostlyLow(0, 28);
    shape.longSleeves = dice.chance(55);
    // 6 in 100 wear a long hem, and a quarter of the rest a short one; the others keep the
    // default.
    if (dice.chance(6))
        shape.hem = dice.between(200, 450);
    else if (dice.chance(25))
        shape.hem = dice.between(1, 140);
    return shape;
}

Pose randomPose(cv::RNG& rng, const Shape& shape)
{
    return Poser(rng, shape).draw();
}

Person randomPerson(cv::RNG& rng)
{
    Dice dice(rng);
    Person person;
    // The shape must be complete before the pose is drawn, because reaching and the test for arms
    // inside the body both use it.
    person.shape = randomShape(rng);
    person.pose = randomPose(rng, person.shape);
    person.heading = dice.chance(25) ? dice.within(70) : dice.about(13);
    return person;
}

Person randomSimplePerson(cv::RNG& rng)
{
    Dice dice(rng);
    Person person;
    person.shape.scale = dice.between(0.92f, 1.08f);
    person.heading = dice.within(30);
    for (Arm& arm : person.pose.arms) {
        // In order: out, forward, twist, elbow and roll. Nothing here tests for arms inside the
        // body; at least 25 degrees out is what keeps them off the trunk.
        arm = {dice.between(25, 110), dice.between(-5, 30), dice.between(20, 90),
               dice.mostlyLow(0, 70), dice.between(0, 60)};
    }
    for (Leg& leg : person.pose.legs) {
        leg.out = dice.between(2, 10);
        leg.forward = dice.within(6);
    }
    return person;
}

} // namespace qel::scene
