#pragma once

#include "Common/Errors.h"
#include "Common/GeneratorNode.h"
#include "UserGenerator/MirrorCapability.h"
#include "UserGenerator/PoseDetectionCapability.h"
#include "UserGenerator/SkeletonCapability.h"
#include "UserGenerator/UserRepository.h"

#include "config/Config.h"
#include "io/Json.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qel::module {

class SceneAnalyzer;

/// Reports the people whom a scene node finds, and their skeletons.
///
/// The application's update call only hands the frame over. A worker thread then lists the users,
/// calls the user handlers and finds the skeletons; if it falls behind, it skips to the newest
/// frame. The node has new data until the worker has finished with the last frame signalled.
///
/// Handlers may call every operation, and may even release the node: the worker shares its
/// ownership, so the node must be held by a `std::shared_ptr`.
class UserGenerator final : public GeneratorNode,
                            public virtual xn::ModuleUserGenerator,
                            public std::enable_shared_from_this<UserGenerator> {
public:
    /// `config` has been loaded. Throws if `configuration` lacks "Skeletonization.ActiveUsers".
    UserGenerator(const xn::DepthGenerator& depth, const xn::SceneAnalyzer& scene,
                  std::shared_ptr<config::Config> config, const utils::io::JsonNode& configuration);
    ~UserGenerator() override;

    XnBool IsCapabilitySupported(const XnChar* name) override;
    xn::ModuleSkeletonInterface* GetSkeletonInterface() override { return &_skeleton; }
    xn::ModuleMirrorInterface* GetMirrorInterface() override { return &_mirror; }
    xn::ModulePoseDetectionInteface* GetPoseDetectionInteface() override { return &_poses; }

    XnStatus StartGenerating() override;
    /// Waits for the worker, except when called from a handler.
    bool halt() override;
    XnStatus UpdateData() override;
    XnUInt32 GetDataSize() override;
    XnUInt64 GetTimestamp() override { return newestFrame().timestamp; }
    XnUInt32 GetFrameID() override { return newestFrame().id; }

    XnUInt16 GetNumberOfUsers() override;
    XnStatus GetUsers(XnUserID* ids, XnUInt16& count) override;
    XnStatus GetCoM(XnUserID id, XnPoint3D& center) override;
    /// The whole label map, whatever the id. It is valid until the next update; in a handler, until
    /// that returns.
    XnStatus GetUserPixels(XnUserID id, XnSceneMetaData* scene) override;

    XnStatus RegisterUserCallbacks(XnModuleUserHandler onNewUser, XnModuleUserHandler onLostUser,
                                   void* cookie, XnCallbackHandle& handle) override;
    void UnregisterUserCallbacks(XnCallbackHandle handle) override;
    // To exit is to be lost, and to re-enter is to be new.
    XnStatus RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                                XnCallbackHandle& handle) override;
    void UnregisterFromUserExit(XnCallbackHandle handle) override;
    XnStatus RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                   XnCallbackHandle& handle) override;
    void UnregisterFromUserReEnter(XnCallbackHandle handle) override;

private:
    /// What the inputs held at one update. Copies share the pixels, which never change.
    struct Frame {
        XnUInt32 id = 0; ///< 0 until the first update after a start.
        XnUInt64 timestamp = 0;
        uint64_t signals = 0; ///< Those that are dealt with once this frame is.
        cv::Mat depth;
        cv::Mat labels;
        /// Null if the scene node is another vendor's.
        std::shared_ptr<const std::vector<halvane::User>> users;
    };

    struct PendingEvent {
        UserEvent* event;
        XnUserID user;
    };

    Frame readInputs(uint64_t signals) const;
    Frame newestFrame() const;

    /// From a handler, lets the running worker go on. Returns whether the node is generating.
    bool startWorker();
    bool isOnWorker() const;
    void workerLoop();
    void process(const Frame& frame);
    void raiseUserEvents();

    xn::DepthGenerator _depthGen;
    xn::SceneAnalyzer _sceneGen;
    const SceneAnalyzer* const _ownScene; ///< Behind `_sceneGen`; null for another vendor's node.
    const std::shared_ptr<config::Config> _config;
    const int _activeUsers;

    SkeletonCapability _skeleton;
    MirrorCapability _mirror;
    PoseDetectionCapability _poses;
    UserEvent _newUserEvent;
    UserEvent _lostUserEvent;
    HandleGroups<2> _userHandles;

    mutable std::mutex _inputMutex;
    Frame _input;

    std::mutex _usersMutex;
    std::vector<halvane::User> _users; ///< Of the frame that the worker took last.

    // The worker's own.
    Frame _frameInWork;
    UserRepository _repository;
    std::deque<PendingEvent> _pendingEvents; ///< What a stop cut short waits for the next start.
    FrameGuard _frameGuard;
    FrameGuard _handlerGuard;

    std::mutex _startStopMutex; ///< Never held while waiting for the worker.
    std::thread _worker;
    /// The thread that runs `workerLoop`, or the last that did. Not thread-local storage, which
    /// a module that is loaded at run time would allocate anew in every thread.
    std::atomic<std::thread::id> _workerId;
};

} // namespace qel::module
