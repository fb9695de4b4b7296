#include "support/Runtime.h"

#include "testing/Files.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace qel::runtime {
namespace {

using scene::Camera;
using scene::Person;
using scene::Scene;
using scene::Side;
using skeletonization::skeletonizer::Joint;

/// What the application's handlers saw. Some handlers run on the user generator's worker.
struct Observations {
    std::mutex mutex;
    std::vector<XnUserID> newUsers;
    std::vector<XnUserID> lostUsers;
    std::map<std::string, int> gestures;
    std::set<XnUserID> createdHands;
    std::set<XnUserID> updatedHands;
    std::set<XnUserID> destroyedHands;
};

void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator& users, XnUserID id, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.newUsers.push_back(id);
    // As an application would; the gesture generator also does this.
    users.GetSkeletonCap().StartTracking(id);
}

void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID id, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.lostUsers.push_back(id);
}

void XN_CALLBACK_TYPE onGesture(xn::GestureGenerator&, const XnChar* name, const XnPoint3D*,
                                const XnPoint3D*, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    ++seen.gestures[name];
}

void XN_CALLBACK_TYPE onGestureProgress(xn::GestureGenerator&, const XnChar*, const XnPoint3D*,
                                        XnFloat, void*)
{}

void XN_CALLBACK_TYPE onHandCreate(xn::HandsGenerator&, XnUserID hand, const XnPoint3D*, XnFloat,
                                   void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.createdHands.insert(hand);
}

void XN_CALLBACK_TYPE onHandUpdate(xn::HandsGenerator&, XnUserID hand, const XnPoint3D*, XnFloat,
                                   void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.updatedHands.insert(hand);
}

void XN_CALLBACK_TYPE onHandDestroy(xn::HandsGenerator&, XnUserID hand, XnFloat, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.destroyedHands.insert(hand);
}

/// Two people in turn: one walks in and gestures, the other stands aside meanwhile, both leave.
class Choreography {
public:
    /// The gesturer's hand of side A, on a path through points of the room.
    static constexpr Side HAND = scene::SIDE_A;
    static constexpr int MOVE_FRAMES = 5;
    static constexpr int HOLD_FRAMES = 3;

    Choreography()
    {
        walkIn();
        for (const cv::Point3f& direction : {cv::Point3f(-1, 0, 0), cv::Point3f(1, 0, 0),
                                             cv::Point3f(0, 1, 0), cv::Point3f(0, -1, 0)})
            swipe(direction);
        push();
        walkOut();
    }

    struct Moment {
        std::vector<Person> people;
        bool atRest = false; ///< The gesturer stands still, arms down, facing the camera.
    };
    const std::vector<Moment>& moments() const { return _moments; }

private:
    static constexpr float GESTURER_Z = 2500;
    static constexpr float GESTURER_X = -500;
    static constexpr float ONLOOKER_Z = 3300;

    Person gesturer() const
    {
        Person person;
        person.position = {GESTURER_X, GESTURER_Z};
        person.pose = scene::standingPose(15);
        return person;
    }

    Person onlooker(float walkedMm) const
    {
        return scene::walker({2300, ONLOOKER_Z}, -90, walkedMm);
    }

    void add(const Person& first, bool atRest = false)
    {
        _moments.push_back({{first, onlooker(_onlookerWalked)}, atRest});
        if (_onlookerWalked < ONLOOKER_STOP)
            _onlookerWalked = std::min(ONLOOKER_STOP, _onlookerWalked + STEP_MM);
    }

    void walkIn()
    {
        const Person end = gesturer();
        const float distance = 1700;
        const cv::Point2f start = end.position - cv::Point2f(distance, 0);
        for (float walked = 0; walked < distance; walked += STEP_MM)
            add(scene::walker(start, 90, walked));
        const Person arrived = scene::walker(start, 90, distance);
        for (int i = 1; i <= 10; ++i)
            add(scene::interpolate(arrived, end, i / 10.0f));
        for (int i = 0; i < 10; ++i)
            add(end, true);
    }

    /// Moves the hand through `points`, from and back to rest.
    void moveHand(const std::vector<cv::Point3f>& points)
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
        for (int i = 0; i < 4; ++i)
            add(rest, true);
    }

    cv::Point3f shoulder() const
    {
        return scene::figureOf(gesturer()).joints[onSide(HAND, Joint::SHOULDER_A)];
    }

    void swipe(const cv::Point3f& direction)
    {
        constexpr float SWIPE_MM = 380;
        const cv::Point3f raised = shoulder() + cv::Point3f(0, -150, -150) - direction * 150;
        const cv::Point3f out = raised + cv::Point3f(0, 0, -300);
        moveHand({raised, out, out + direction * SWIPE_MM, raised + direction * SWIPE_MM});
    }

    void push()
    {
        const cv::Point3f raised = shoulder() + cv::Point3f(0, -150, -150);
        moveHand({raised, raised + cv::Point3f(0, 0, -480), raised});
    }

    void walkOut()
    {
        const Person start = gesturer();
        for (float walked = 0; walked < 2200; walked += STEP_MM) {
            Person leaving = scene::walker(start.position, -90, walked);
            _moments.push_back(
                {{leaving, scene::walker({2300 - ONLOOKER_STOP, ONLOOKER_Z}, 90, walked)}});
        }
    }

    static constexpr float STEP_MM = 40;
    static constexpr float ONLOOKER_STOP = 1400;
    float _onlookerWalked = 0;
    std::vector<Moment> _moments;
};

/// The OpenNI joints whose truth the renderer knows; OpenNI's left is the side at the smaller x.
constexpr std::pair<XnSkeletonJoint, Joint> CHECKED_JOINTS[] = {
    {XN_SKEL_HEAD, Joint::HEAD},
    {XN_SKEL_TORSO, Joint::TORSO},
    {XN_SKEL_LEFT_SHOULDER, Joint::SHOULDER_B},
    {XN_SKEL_RIGHT_SHOULDER, Joint::SHOULDER_A},
    {XN_SKEL_LEFT_HAND, Joint::HAND_B},
    {XN_SKEL_RIGHT_HAND, Joint::HAND_A},
    {XN_SKEL_LEFT_HIP, Joint::HIP_B},
    {XN_SKEL_RIGHT_HIP, Joint::HIP_A},
};

double median(std::vector<double> values)
{
    if (values.empty())
        return std::numeric_limits<double>::infinity();
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

cv::Point3f toPoint(const XnPoint3D& point)
{
    return {point.X, point.Y, point.Z};
}

TEST(UserTracking, TwoPeopleEnterGestureAndLeave)
{
    const Camera camera{{640, 480}, 1200, 10};
    const Scene scene(camera);
    const Registration registration(testing::sampleDirectory());
    MockSensor sensor(camera);

    xn::UserGenerator users;
    xn::GestureGenerator gestures;
    xn::HandsGenerator hands;
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(gestures.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(hands.Create(sensor.context()), XN_STATUS_OK);

    Observations seen;
    XnCallbackHandle userCallbacks = nullptr;
    XnCallbackHandle gestureCallbacks = nullptr;
    XnCallbackHandle handCallbacks = nullptr;
    ASSERT_EQ(users.RegisterUserCallbacks(onNewUser, onLostUser, &seen, userCallbacks),
              XN_STATUS_OK);
    ASSERT_EQ(
        gestures.RegisterGestureCallbacks(onGesture, onGestureProgress, &seen, gestureCallbacks),
        XN_STATUS_OK);
    ASSERT_EQ(hands.RegisterHandCallbacks(onHandCreate, onHandUpdate, onHandDestroy, &seen,
                                          handCallbacks),
              XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);

    std::map<Joint, std::vector<double>> jointErrors;
    std::vector<double> centreErrors;
    XnUserID gesturerId = 0;
    const Choreography choreography;
    for (size_t i = 0; i < choreography.moments().size(); ++i) {
        const Choreography::Moment& moment = choreography.moments()[i];
        const scene::Frame truth = scene.render(moment.people);
        sensor.play(scene::withNoise(truth.depth, i), users);

        // Who is who: the user whose centre is nearest to the truth's.
        XnUserID ids[16];
        XnUInt16 count = 16;
        users.GetUsers(ids, count);
        for (const scene::PersonView& person : truth.people) {
            if (person.pixelCount < 2000)
                continue;
            double nearest = std::numeric_limits<double>::infinity();
            XnUserID nearestId = 0;
            for (XnUInt16 k = 0; k < count; ++k) {
                XnPoint3D centre{};
                if (users.GetCoM(ids[k], centre) != XN_STATUS_OK)
                    continue;
                const double error = cv::norm(toPoint(centre) - person.centreOfMass);
                if (error < nearest)
                    std::tie(nearest, nearestId) = std::tie(error, ids[k]);
            }
            centreErrors.push_back(nearest);
            if (&person == &truth.people.front())
                gesturerId = nearestId;
        }

        if (!moment.atRest || gesturerId == 0 || !users.GetSkeletonCap().IsTracking(gesturerId))
            continue;
        for (const auto& [openNiJoint, joint] : CHECKED_JOINTS) {
            XnSkeletonJointPosition position{};
            users.GetSkeletonCap().GetSkeletonJointPosition(gesturerId, openNiJoint, position);
            jointErrors[joint].push_back(
                cv::norm(toPoint(position.position) - truth.people.front().joints[joint]));
        }
    }

    // Nobody in view: the segmentation lets go of them after 60 frames, and the user generator
    // once they have been gone for ten seconds more.
    const scene::Frame empty = scene.render();
    for (int i = 0; i < 70; ++i)
        sensor.play(empty.depth, users);
    advanceUserClock(10000);
    sensor.play(empty.depth, users);

    const std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.newUsers.size(), 2u);
    EXPECT_THAT(seen.lostUsers, ::testing::UnorderedElementsAreArray(seen.newUsers));
    EXPECT_LT(median(centreErrors), 100);
    for (const auto& [joint, errors] : jointErrors)
        EXPECT_LT(median(errors), 100) << "joint " << joint;
    EXPECT_EQ(jointErrors.size(), std::size(CHECKED_JOINTS));
    EXPECT_THAT(seen.gestures,
                ::testing::ElementsAre(::testing::Pair("down", 1), ::testing::Pair("left", 1),
                                       ::testing::Pair("push", 1), ::testing::Pair("right", 1),
                                       ::testing::Pair("up", 1)));
    const std::set<XnUserID> gesturerHands = {2 * gesturerId, 2 * gesturerId + 1};
    EXPECT_TRUE(std::includes(seen.updatedHands.begin(), seen.updatedHands.end(),
                              gesturerHands.begin(), gesturerHands.end()));
    EXPECT_EQ(seen.createdHands, seen.destroyedHands);
    EXPECT_EQ(seen.createdHands.size(), 4u);

    users.UnregisterUserCallbacks(userCallbacks);
    gestures.UnregisterGestureCallbacks(gestureCallbacks);
    hands.UnregisterHandCallbacks(handCallbacks);
}

} // namespace
} // namespace qel::runtime
