/*
 * Splits user tracking between two threads. UpdateData(), called by the application, snapshots the
 * depth and scene inputs into a Frame. The worker polls for the newest Frame, publishes its user
 * list, lets the repository derive new and lost users, raises their events and then updates the
 * skeletons. One mutex guards the handed-over frame, one the user list and one the worker thread;
 * the worker holds none of them while user handlers run, because those call back into these
 * methods.
 */
#include "UserGenerator/UserGenerator.h"

#include "Common/Identity.h"
#include "Common/NodeData.h"
#include "SceneAnalyzer/SceneAnalyzer.h"
#include "UserGenerator/UserSelection.h"

#include <XnUtils.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string_view>
#include <utility>

namespace qel::module {
namespace {

using halvane::User;

constexpr double LOST_AFTER_MS = 10000;
constexpr std::chrono::milliseconds POLL_INTERVAL{2};
// A fixed figure that GetUserPixels() reports; nothing here measures or paces by it.
constexpr XnUInt32 NOMINAL_FPS = 30;

const SceneAnalyzer* asOwnNode(const xn::SceneAnalyzer& scene)
{
    // Another vendor's handle need not even be a C++ object.
    if (std::string_view(scene.GetInfo().GetDescription().strVendor) != VENDOR)
        return nullptr;
    return dynamic_cast<const SceneAnalyzer*>(
        static_cast<xn::ModuleProductionNode*>(xnGetModuleNodeHandle(scene)));
}

} // namespace

UserGenerator::UserGenerator(const xn::DepthGenerator& depth, const xn::SceneAnalyzer& scene,
                             std::shared_ptr<config::Config> config,
                             const utils::io::JsonNode& configuration)
    : _depthGen(depth),
      _sceneGen(scene),
      _ownScene(asOwnNode(scene)),
      _config(std::move(config)),
      _activeUsers(configuration.get<int>("Skeletonization.ActiveUsers")),
      _skeleton(_config->getPipeline()),
      _repository(LOST_AFTER_MS)
{
    XnMapOutputMode mode{};
    _depthGen.GetMapOutputMode(mode);
    // A blank map of the output size lets GetDataSize() and GetUserPixels() answer before the
    // first update.
    _input.labels = cv::Mat::zeros(sizeOf(mode), CV_16U);
}

UserGenerator::~UserGenerator()
{
    halt();
    // Left only if the worker itself was the last owner.
    if (_worker.joinable())
        _worker.detach();
}

XnBool UserGenerator::IsCapabilitySupported(const XnChar* name)
{
    const std::string_view capability = name;
    return capability == XN_CAPABILITY_SKELETON || capability == XN_CAPABILITY_MIRROR;
}

XnStatus UserGenerator::StartGenerating()
{
    return guarded([this] {
        if (IsGenerating())
            return;
        require(reportFailure(ensureGenerating(_depthGen),
                              "User generator depth gen start generating"));
        halt(); // A worker that a handler has stopped has not been waited for yet.
        // False means that a handler asked while another thread waits in halt(); no change is
        // announced then.
        if (startWorker())
            raiseGenerationRunningChange();
    });
}

bool UserGenerator::startWorker()
{
    const std::lock_guard startStopLock(_startStopMutex);
    // A handler must not keep its worker alive while the application waits for that to end.
    if (isOnWorker() && !_worker.joinable())
        return false;

    {
        const std::lock_guard inputLock(_inputMutex);
        // Id 0 keeps the worker from processing the frame left from the previous run. The old
        // labels stay readable.
        _input.id = 0;
    }
    // The loop in workerLoop() ends at the first false IsGenerating(), so the node has to be
    // generating before the thread exists.
    listenTo({_sceneGen});
    try {
        // On the worker itself, the thread is still inside workerLoop() and simply goes on.
        // Otherwise _worker must be empty here, since assigning over a joinable std::thread
        // terminates the process; the halt() in StartGenerating() sees to that.
        if (!isOnWorker())
            _worker = std::thread([node = shared_from_this()] { node->workerLoop(); });
    } catch (...) {
        // The override would lock _startStopMutex, which this thread already holds, so the base
        // version is called.
        GeneratorNode::halt();
        throw;
    }
    return true;
}

bool UserGenerator::halt()
{
    std::unique_lock lock(_startStopMutex);
    const bool wasGenerating = GeneratorNode::halt();
    if (!isOnWorker() && _worker.joinable()) {
        // Moving the thread out allows unlocking before the join: a handler on the worker may
        // itself call halt() or StartGenerating(), and would otherwise block on the mutex while
        // this thread waits for it. The emptied _worker is also how startWorker() recognises that
        // someone is waiting.
        std::thread worker = std::move(_worker);
        lock.unlock();
        worker.join();
        // Its id may be given to a thread of the application's.
        _workerId = std::thread::id();
    }
    return wasGenerating;
}

bool UserGenerator::isOnWorker() const
{
    return _workerId == std::this_thread::get_id();
}

XnStatus UserGenerator::UpdateData()
{
    return guarded([this] {
        // A signal that came after the scene node's update announces the next frame, not this one.
        uint64_t dealtWith = signals();
        // With 5 signals counted and new data still pending on the scene node, 4 are dealt with
        // and the fifth stays outstanding. The count is taken before the inputs are read, so a
        // signal that arrives during the copying is not claimed either.
        if (dealtWith > 0 && _sceneGen.IsNewDataAvailable())
            --dealtWith;

        // The runtime keeps updating the node for as long as the worker is busy.
        Frame frame = newestFrame();
        // A frame with a known id is read again if the count differs, since the worker consumes
        // signals by the count stored in the frame.
        if (frame.id != _depthGen.GetFrameID() || frame.signals != dealtWith) {
            frame = readInputs(dealtWith);
            // The inputs have been copied by now, so the worker waits for no more than an
            // assignment.
            const std::lock_guard lock(_inputMutex);
            _input = frame;
        }

        if (frame.labels.rows <= 1 || frame.labels.cols <= 1) {
            std::cout << "UserGenerator WARNING: Incorrect user mask (cols <= 1 or rows <= 1)."
                      << std::endl;
        }
    });
}

UserGenerator::Frame UserGenerator::readInputs(uint64_t signals) const
{
    xn::DepthMetaData depth;
    xn::SceneMetaData scene;
    _depthGen.GetMetaData(depth);
    _sceneGen.GetMetaData(scene);

    Frame frame;
    frame.id = _depthGen.GetFrameID();
    frame.timestamp = _depthGen.GetTimestamp();
    frame.signals = signals;
    frame.depth = copyFrame(depth);
    frame.labels = copyFrame(scene);
    // Otherwise the list stays null, and process() derives the users from the labels.
    if (_ownScene) {
        auto users = std::make_shared<std::vector<User>>();
        _ownScene->copyUsers(*users);
        frame.users = std::move(users);
    }
    return frame;
}

UserGenerator::Frame UserGenerator::newestFrame() const
{
    const std::lock_guard lock(_inputMutex);
    // This copies matrix headers and reference counts, not pixels. The lock is therefore brief,
    // and the caller's copy keeps its pixels alive after _input is replaced.
    return _input;
}

void UserGenerator::workerLoop()
{
    _workerId = std::this_thread::get_id();
    XnUInt32 lastFrameId = 0;
    while (IsGenerating()) {
        // Held in a member because GetUserPixels() gives handlers a pointer into it; the next pass
        // replaces it.
        _frameInWork = newestFrame();
        // If the application moves from frame 7 to 9 while 7 is in work, 8 is never processed.
        const bool isNew = _frameInWork.id != 0 && _frameInWork.id != lastFrameId;
        if (isNew)
            _frameGuard.attempt([this] { process(_frameInWork); });
        lastFrameId = _frameInWork.id;
        // Comes after the work, so that users and skeletons are current first, and also runs for a
        // frame already seen, which may carry a higher count.
        consumeSignals(_frameInWork.signals);
        if (!isNew)
            std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

void UserGenerator::process(const Frame& frame)
{
    const std::vector<User> users = frame.users ? *frame.users : usersInLabels(frame.labels);
    {
        // Published before any event, so that a handler can look up its new user. The lock ends
        // with this block because GetUsers() and GetCoM() take the same non-recursive mutex.
        const std::lock_guard lock(_usersMutex);
        _users = users;
    }

    _repository.update(presenceOf(users));
    for (const XnUserID id : _repository.getNewUsers())
        _pendingEvents.push_back({&_newUserEvent, id});
    for (const XnUserID id : _repository.getLostUsers())
        _pendingEvents.push_back({&_lostUserEvent, id});
    // First, so that a user whom a handler starts tracking has a skeleton in this very frame.
    raiseUserEvents();

    _skeleton.setMirrored(_mirror.IsMirrored());
    // The skeleton update needs both images in one size, so the labels are fitted to the depth.
    _skeleton.update(frame.depth, fittedTo(frame.labels, frame.depth.size()),
                     selectUsers(users, _activeUsers));
}

void UserGenerator::raiseUserEvents()
{
    // OpenNI's C++ handlers take a reference on the node, which crashes while it is being
    // destroyed.
    while (!_pendingEvents.empty() && IsGenerating()) {
        const PendingEvent pending = _pendingEvents.front();
        // Removed before the call, so that a failing handler does not get the same event again and
        // one that stops the node leaves just the later events queued.
        _pendingEvents.pop_front();
        if (!_handlerGuard.attempt([&] { pending.event->Raise(pending.user); }))
            _skeleton.Reset(pending.user);
    }
}

XnUInt32 UserGenerator::GetDataSize()
{
    // In bytes: 640 by 480 labels of 2 bytes give 614400.
    return newestFrame().labels.total() * sizeof(XnLabel);
}

XnUInt16 UserGenerator::GetNumberOfUsers()
{
    const std::lock_guard lock(_usersMutex);
    return _users.size();
}

XnStatus UserGenerator::GetUsers(XnUserID* ids, XnUInt16& count)
{
    const std::lock_guard lock(_usersMutex);
    // Capacity comes in and the number written goes out: with 3 users, 10 becomes 3 and 2 stays 2.
    count = std::min<size_t>(count, _users.size());
    std::transform(_users.begin(), _users.begin() + count, ids,
                   [](const User& user) { return user.id; });
    return XN_STATUS_OK;
}

XnStatus UserGenerator::GetCoM(XnUserID id, XnPoint3D& center)
{
    const std::lock_guard lock(_usersMutex);
    for (const User& user : _users) {
        if (static_cast<XnUserID>(user.id) == id) {
            center = {user.X, user.Y, user.Z};
            return XN_STATUS_OK;
        }
    }
    return XN_STATUS_ERROR;
}

XnStatus UserGenerator::GetUserPixels(XnUserID id, XnSceneMetaData* scene)
{
    // 25 passes and 26 fails; whether such a user is present is not checked.
    if (id > MAX_USER_ID)
        return XN_STATUS_ERROR;

    // The application may update, and so drop the newest frame, while a handler is reading.
    const Frame frame = isOnWorker() ? _frameInWork : newestFrame();
    const XnUInt32 width = frame.labels.cols;
    const XnUInt32 height = frame.labels.rows;

    XnMapMetaData& map = *scene->pMap;
    map.Res = map.FullRes = {width, height};
    map.Offset = {0, 0};
    map.PixelFormat = XN_PIXEL_FORMAT_GRAYSCALE_16_BIT;
    map.nFPS = NOMINAL_FPS;
    map.pOutput->nTimestamp = frame.timestamp;
    map.pOutput->nFrameID = frame.id;
    map.pOutput->nDataSize = width * height * sizeof(XnLabel);
    map.pOutput->bIsNew = hasNewData();
    // The local frame dies on return, but _frameInWork or _input shares its pixels and keeps the
    // pointer valid.
    scene->pData = frame.labels.ptr<XnLabel>();
    return XN_STATUS_OK;
}

XnStatus UserGenerator::RegisterUserCallbacks(XnModuleUserHandler onNewUser,
                                              XnModuleUserHandler onLostUser, void* cookie,
                                              XnCallbackHandle& handle)
{
    return guarded([&] {
        XnCallbackHandle newUser = nullptr;
        XnCallbackHandle lostUser = nullptr;
        require(reportFailure(_newUserEvent.Register(onNewUser, cookie, newUser),
                              "User generator new user event register"));
        require(reportFailure(_lostUserEvent.Register(onLostUser, cookie, lostUser),
                              "User generator lost user event register"));
        // One handle stands for the pair; UnregisterUserCallbacks() unpacks it in this order.
        handle = _userHandles.add({newUser, lostUser});
    });
}

void UserGenerator::UnregisterUserCallbacks(XnCallbackHandle handle)
{
    const auto [newUser, lostUser] = _userHandles.take(handle);
    _newUserEvent.Unregister(newUser);
    _lostUserEvent.Unregister(lostUser);
}

XnStatus UserGenerator::RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                                           XnCallbackHandle& handle)
{
    // This handle comes straight from the event, not from _userHandles, so it has to go back
    // through UnregisterFromUserExit().
    return _lostUserEvent.Register(handler, cookie, handle);
}

void UserGenerator::UnregisterFromUserExit(XnCallbackHandle handle)
{
    _lostUserEvent.Unregister(handle);
}

XnStatus UserGenerator::RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                              XnCallbackHandle& handle)
{
    // Shares the event of the new-user callbacks, so the handler also hears of first appearances.
    return _newUserEvent.Register(handler, cookie, handle);
}

void UserGenerator::UnregisterFromUserReEnter(XnCallbackHandle handle)
{
    _newUserEvent.Unregister(handle);
}

} // namespace qel::module
