#include "recording/Choreography.h"

#include "scene/Figure.h"
#include "scene/Poses.h"

#include <algorithm>

namespace qel::recording {
namespace {

using scene::Person;
using skeletonization::skeletonizer::Joint;

constexpr scene::Side HAND = scene::SIDE_A;
constexpr float GESTURER_X = -500;
constexpr float GESTURER_Z = 2500;
constexpr float ONLOOKER_START_X = 2300;
constexpr float ONLOOKER_Z = 3300;
constexpr float ONLOOKER_WALK_MM = 1400;
constexpr float STEP_MM = 40;

constexpr int MOVE_FRAMES = 5;
constexpr int HOLD_FRAMES = 3;
constexpr int REST_FRAMES = 4;

// A gesture starts once the hand is more than 280 mm in front of the head, and counts from there.
// The hand first comes up 150 mm in front of the shoulder, then goes 300 mm further forward, so
// that the start lies well within the way forward.
constexpr float RAISED_BELOW_SHOULDER_MM = 150;
constexpr float RAISED_FORWARD_MM = 150;
constexpr float OUT_FORWARD_MM = 300;
constexpr float SWIPE_MM = 380;
// A push must go on for 150 mm after the start, and the arm reaches little further than 550 mm in
// front of the head: it is raised to just short of the start, so that it crosses at once.
constexpr float PUSH_RAISED_FORWARD_MM = 280;
constexpr float PUSH_MM = 480;

} // namespace

Choreography::Choreography(bool withOnlooker) : _withOnlooker(withOnlooker)
{
    walkIn();
    for (const cv::Point3f& direction :
         {cv::Point3f(-1, 0, 0), cv::Point3f(1, 0, 0), cv::Point3f(0, 1, 0), cv::Point3f(0, -1, 0)})
        swipe(direction);
    push();
    walkOut();
}

Person Choreography::gesturer() const
{
    Person person;
    person.position = {GESTURER_X, GESTURER_Z};
    person.pose = scene::standingPose(15);
    return person;
}

Person Choreography::onlooker(float walkedMm) const
{
    return scene::walker({ONLOOKER_START_X, ONLOOKER_Z}, -90, walkedMm);
}

cv::Point3f Choreography::shoulder() const
{
    return scene::figureOf(gesturer()).joints[onSide(HAND, Joint::SHOULDER_A)];
}

void Choreography::add(const Person& gesturer, bool atRest)
{
    Moment moment{{gesturer}, atRest};
    if (_withOnlooker) {
        moment.people.push_back(onlooker(_onlookerWalkedMm));
        _onlookerWalkedMm = std::min(ONLOOKER_WALK_MM, _onlookerWalkedMm + STEP_MM);
    }
    _moments.push_back(moment);
}

void Choreography::walkIn()
{
    constexpr float DISTANCE_MM = 1700;
    constexpr int TURN_FRAMES = 10;
    constexpr int SETTLE_FRAMES = 10;

    const Person end = gesturer();
    const cv::Point2f start = end.position - cv::Point2f(DISTANCE_MM, 0);
    for (float walked = 0; walked < DISTANCE_MM; walked += STEP_MM)
        add(scene::walker(start, 90, walked));
    const Person arrived = scene::walker(start, 90, DISTANCE_MM);
    for (int i = 1; i <= TURN_FRAMES; ++i)
        add(scene::interpolate(arrived, end, static_cast<float>(i) / TURN_FRAMES));
    for (int i = 0; i < SETTLE_FRAMES; ++i)
        add(end, true);
}

void Choreography::moveHand(const std::vector<cv::Point3f>& points)
{
    const Person rest = gesturer();
    const cv::Point3f hanging = scene::figureOf(rest).joints[onSide(HAND, Joint::HAND_A)];
    std::vector<cv::Point3f> path = {hanging};
    path.insert(path.end(), points.begin(), points.end());
    path.push_back(hanging);
    for (size_t leg = 1; leg < path.size(); ++leg) {
        for (int i = 1; i <= MOVE_FRAMES + HOLD_FRAMES; ++i) {
            const float t = std::min(1.0f, static_cast<float>(i) / MOVE_FRAMES);
            Person person = rest;
            person.reach(HAND, path[leg - 1] + t * (path[leg] - path[leg - 1]));
            add(person);
        }
    }
    for (int i = 0; i < REST_FRAMES; ++i)
        add(rest, true);
}

void Choreography::swipe(const cv::Point3f& direction)
{
    // Starting on the far side, so that the swipe passes in front of the shoulder.
    const cv::Point3f raised = shoulder() +
                               cv::Point3f(0, -RAISED_BELOW_SHOULDER_MM, -RAISED_FORWARD_MM) -
                               direction * (SWIPE_MM / 2 - 40);
    const cv::Point3f out = raised + cv::Point3f(0, 0, -OUT_FORWARD_MM);
    moveHand({raised, out, out + direction * SWIPE_MM, raised + direction * SWIPE_MM});
}

void Choreography::push()
{
    const cv::Point3f raised =
        shoulder() + cv::Point3f(0, -RAISED_BELOW_SHOULDER_MM, -PUSH_RAISED_FORWARD_MM);
    moveHand({raised, raised + cv::Point3f(0, 0, -PUSH_MM), raised});
}

void Choreography::walkOut()
{
    constexpr float DISTANCE_MM = 2200;
    const Person start = gesturer();
    for (float walked = 0; walked < DISTANCE_MM; walked += STEP_MM) {
        Moment moment{{scene::walker(start.position, -90, walked)}};
        if (_withOnlooker) {
            moment.people.push_back(
                scene::walker({ONLOOKER_START_X - ONLOOKER_WALK_MM, ONLOOKER_Z}, 90, walked));
        }
        _moments.push_back(moment);
    }
}

} // namespace qel::recording
