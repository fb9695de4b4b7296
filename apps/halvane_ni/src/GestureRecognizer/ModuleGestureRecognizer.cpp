/*
 * Recognizes hand gestures from a depth node and the skeletons of a user node, and raises an event
 * for each. User callbacks start and stop skeleton tracking from construction on; UpdateData
 * copies the depth frame, gives new users a recognizer per hand and walks through the users known
 * so far. followHands feeds each recognizer the frame with its hand's place, or resets it when the
 * hand cannot be placed. The gesture names, taken from a recognizer at construction, serve the
 * calls that activate and list gestures.
 */
#include "GestureRecognizer/ModuleGestureRecognizer.h"

#include "Common/Errors.h"
#include "Common/NodeData.h"

#include "gesture_recognition/AnalogousRecognizer.h"
#include "gesture_recognition/Error.h"
#include "ni/CoordConverter.h"

#include <algorithm>
#include <utility>

namespace qel::module {
namespace {

constexpr XnUserID FIRST_USER = 1;

// These run on the user node's thread, and touch nothing of the gesture node.

void XN_CALLBACK_TYPE startTracking(XnNodeHandle userNode, XnUserID user, void*)
{
    xnStartSkeletonTracking(userNode, user);
}

void XN_CALLBACK_TYPE stopTracking(XnNodeHandle userNode, XnUserID user, void*)
{
    xnStopSkeletonTracking(userNode, user);
}

// Throws an error that carries OpenNI's text, where require would throw a Refusal without a
// message.
void checkStatus(XnStatus status)
{
    if (status != XN_STATUS_OK)
        throw gesture_recognition::Error{std::string("OpenNI error: ") + xnGetStatusString(status)};
}

/// Fills all `size` characters of `buffer`, the last always with a terminator.
void copyName(const std::string& name, char* buffer, size_t size)
{
    // Without this, size - 1 would wrap around and the whole name would be copied.
    if (size == 0)
        return;
    std::fill_n(buffer, size, '\0');
    // Copies at most size - 1 characters: "RaiseHand" in a buffer of 6 becomes "Raise" and a
    // terminator.
    name.copy(buffer, size - 1);
}

} // namespace

// The subscriptions come before the checks, and their handlers may run at once; they use only the
// node and the id they are given, nothing of this half-built object. If a later step throws, the
// destructors of the subscriptions withdraw the handlers.
ModuleGestureRecognizer::ModuleGestureRecognizer(const xn::DepthGenerator& depth,
                                                 const xn::UserGenerator& user,
                                                 std::string configDir, std::string recognizerFile)
    : _depthGen(depth),
      _userGen(user),
      _configDir(std::move(configDir)),
      _recognizerFile(std::move(recognizerFile)),
      _userCallbacks(user, xnRegisterUserCallbacks, xnUnregisterUserCallbacks, startTracking,
                     stopTracking, nullptr),
      _userExitCallback(user, xnRegisterToUserExit, xnUnregisterFromUserExit, stopTracking,
                        nullptr),
      _userReEnterCallback(user, xnRegisterToUserReEnter, xnUnregisterFromUserReEnter,
                           startTracking, nullptr)
{
    checkStatus(_userCallbacks.status());
    checkStatus(_userExitCallback.status());
    checkStatus(_userReEnterCallback.status());
    // The profile must include the head and both hands, which followHands reads.
    checkStatus(xnSetSkeletonProfile(_userGen, XN_SKEL_PROFILE_ALL));

    // Builds one pair ahead of any user, as the gesture names are asked of a recognizer. One that
    // cannot be built thus fails the construction, not the first frame.
    addUser(FIRST_USER);
    std::vector<std::string> names;
    _recognizers[FIRST_USER].front()->getGestureNames(names);
    for (std::string& name : names)
        _gestures.push_back({std::move(name)});
}

std::unique_ptr<gesture_recognition::Recognizer> ModuleGestureRecognizer::makeRecognizer() const
{
    // A file is read only if both parts of its path are given.
    if (_configDir.empty() || _recognizerFile.empty())
        return std::make_unique<gesture_recognition::AnalogousRecognizer>();

    const std::string path = _configDir + "/" + _recognizerFile;
    std::unique_ptr<Recognizer> recognizer = Recognizer::build(path);
    if (!recognizer)
        throw gesture_recognition::Error{path + " holds no recognizer"};
    return recognizer;
}

void ModuleGestureRecognizer::addUser(XnUserID user)
{
    // Looked up first, because emplace would have both recognizers built before it found the id
    // taken.
    if (_recognizers.count(user) == 0)
        _recognizers.emplace(user, RecognizerPair{makeRecognizer(), makeRecognizer()});
}

XnStatus ModuleGestureRecognizer::StartGenerating()
{
    return guarded([this] {
        // Listening again would count each signal twice, so a running node is left alone and the
        // call succeeds.
        if (IsGenerating())
            return;
        listenTo({_depthGen, _userGen});
        // Raised after listenTo, so a handler that asks finds the node generating.
        raiseGenerationRunningChange();
    });
}

void ModuleGestureRecognizer::StopGenerating()
{
    guarded([this] {
        halt();
        raiseGenerationRunningChange(); // Unlike the other nodes, even if nothing has changed.
    });
}

XnStatus ModuleGestureRecognizer::UpdateData()
{
    return guarded([this] {
        // Taken before the inputs are read: if signal 8 arrives during the work for 7, the counts
        // differ and the node still reports new data.
        consumeSignals(signals());

        xn::DepthMetaData depth;
        _depthGen.GetMetaData(depth);
        HandFrame frame;
        // At full resolution a crop keeps its offset, so the projected position of a hand can be
        // compared with this image directly.
        frame.depthMap = copyFrame(depth);

        // Pairs are added here but not removed; those of absent users are merely reset below, and
        // serve again if the id returns.
        for (const XnUserID user : listUsers(_userGen))
            addUser(user);
        // Also those who have gone, so that no attempt outlasts its user.
        for (const auto& [user, recognizers] : _recognizers)
            followHands(user, recognizers, frame);
    });
}

// Handles the left hand at index 0 and the right at 1, in the hands and the recognizers alike. The
// frame is reused from user to user, but a hand is placed only after this user's head has been
// set, so no recognizer sees another user's head.
void ModuleGestureRecognizer::followHands(XnUserID user, const RecognizerPair& recognizers,
                                          HandFrame& frame)
{
    std::optional<XnSkeletonJointPosition> head;
    std::array<std::optional<XnSkeletonJointPosition>, 2> hands;
    // A user who is not tracked gets no head, hence no hands, and both recognizers are reset.
    if (xnIsSkeletonTracking(_userGen, user))
        head = readJoint(_userGen, user, XN_SKEL_HEAD);
    if (head) {
        frame.headPosition3d = {head->position.X, head->position.Y, head->position.Z};
        hands = {readJoint(_userGen, user, XN_SKEL_LEFT_HAND),
                 readJoint(_userGen, user, XN_SKEL_RIGHT_HAND)};
    }

    std::vector<gesture_recognition::RecognizedGesture> gestures;
    for (size_t side = 0; side < hands.size(); ++side) {
        Recognizer& recognizer = *recognizers[side];
        if (!placeHand(hands[side], frame)) {
            // Drops the attempt in progress, so that no gesture is pieced together across a gap.
            recognizer.reset();
            continue;
        }
        recognizer.addFrame(frame);
        recognizer.recognize(gestures);
        for (const auto& gesture : gestures) {
            const XnPoint3D nowhere{};
            _gestureRecognizedEvent.Raise(gesture.name.c_str(), &nowhere, &nowhere);
        }
    }
}

// Fills in the hand's part of the frame and returns whether the hand lies in the image. On false
// the frame may hold a new pixel beside an old position, so it must not go to a recognizer.
bool ModuleGestureRecognizer::placeHand(const std::optional<XnSkeletonJointPosition>& hand,
                                        HandFrame& frame) const
{
    XnPoint3D projective{};
    if (!hand ||
        _depthGen.ConvertRealWorldToProjective(1, &hand->position, &projective) != XN_STATUS_OK)
        return false;
    frame.handPixel = {utils::ni::truncate(projective.X), utils::ni::truncate(projective.Y)};
    // The right and bottom edges lie outside: at 640x480, x runs from 0 to 639. An empty depth map
    // contains no pixel, so it refuses every hand.
    if (!cv::Rect({}, frame.depthMap.size()).contains(frame.handPixel))
        return false;

    // In a mirrored image the user's left is at the smaller x; the recognizer wants it at the
    // larger.
    frame.handPosition = {-hand->position.X, hand->position.Y, hand->position.Z};
    frame.handPosition3d = frame.handPosition;
    return true;
}

XnStatus ModuleGestureRecognizer::AddGesture(const XnChar* name, XnBoundingBox3D*)
{
    return setActive(name, true);
}

XnStatus ModuleGestureRecognizer::RemoveGesture(const XnChar* name)
{
    return setActive(name, false);
}

XnStatus ModuleGestureRecognizer::setActive(const char* name, bool active)
{
    // Compares text, so the name must not be null. One that matches no gesture changes nothing,
    // and the call still succeeds.
    for (Gesture& gesture : _gestures) {
        if (gesture.name == name)
            gesture.active = active;
    }
    return XN_STATUS_OK;
}

XnBool ModuleGestureRecognizer::IsGestureAvailable(const XnChar* name)
{
    return std::any_of(_gestures.begin(), _gestures.end(), [name](const Gesture& gesture) {
        return gesture.active && gesture.name == name;
    });
}

XnStatus ModuleGestureRecognizer::EnumerateGestures(XnChar** names, XnUInt16& count)
{
    return list(Listing::ALL, names, std::nullopt, count);
}

XnStatus ModuleGestureRecognizer::EnumerateAllGestures(XnChar** names, XnUInt32 nameLength,
                                                       XnUInt16& count)
{
    return list(Listing::ALL, names, nameLength, count);
}

XnStatus ModuleGestureRecognizer::GetActiveGestures(XnChar** names, XnUInt16& count)
{
    return list(Listing::ACTIVE, names, std::nullopt, count);
}

XnStatus ModuleGestureRecognizer::GetAllActiveGestures(XnChar** names, XnUInt32 nameLength,
                                                       XnUInt16& count)
{
    return list(Listing::ACTIVE, names, nameLength, count);
}

// Without a length, each name is written whole with its terminator, and the caller's buffers must
// have room for that; with one, longer names are cut and shorter ones padded with zeros.
XnStatus ModuleGestureRecognizer::list(Listing listing, char** names,
                                       std::optional<size_t> nameLength, XnUInt16& count) const
{
    // On entry the count is the number of buffers, on return the number filled: with 2 buffers and
    // 3 matching gestures it ends at 2, and the third is left out without an error.
    const XnUInt16 capacity = std::exchange(count, 0);
    for (const auto& [name, active] : _gestures) {
        if (count < capacity && (active || listing == Listing::ALL))
            copyName(name, names[count++], nameLength.value_or(name.size() + 1));
    }
    return XN_STATUS_OK;
}

XnStatus ModuleGestureRecognizer::RegisterGestureCallbacks(XnModuleGestureRecognized onRecognized,
                                                           XnModuleGestureProgress, void* cookie,
                                                           XnCallbackHandle& handle)
{
    // A single event is involved, so its own handle goes out and comes back unchanged, with no
    // need of HandleGroups.
    return _gestureRecognizedEvent.Register(onRecognized, cookie, handle);
}

void ModuleGestureRecognizer::UnregisterGestureCallbacks(XnCallbackHandle handle)
{
    _gestureRecognizedEvent.Unregister(handle);
}

XnStatus ModuleGestureRecognizer::RegisterToGestureChange(XnModuleStateChangedHandler handler,
                                                          void* cookie, XnCallbackHandle& handle)
{
    return _gestureChangeEvent.Register(handler, cookie, handle);
}

void ModuleGestureRecognizer::UnregisterFromGestureChange(XnCallbackHandle handle)
{
    _gestureChangeEvent.Unregister(handle);
}

} // namespace qel::module
