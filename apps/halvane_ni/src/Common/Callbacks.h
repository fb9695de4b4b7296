#pragma once

#include <XnCppWrapper.h>
#include <XnEventT.h>

#include <array>
#include <list>
#include <mutex>

namespace qel::module {

// OpenNI's events call their handlers in the order of registration, under a lock of their own.
using ChangeEvent = XnEventNoArgs;
using UserEvent = XnEvent1Arg<XnUserID>;

/// Handlers of ours on another node, withdrawn at the end of the scope.
class Subscription {
public:
    using Unregister = void (*)(XnNodeHandle, XnCallbackHandle);

    /// Calls `subscribe(node, handlersAndCookie..., &handle)`, one of OpenNI's `xnRegister...`.
    template <typename Register, typename... Arguments>
    Subscription(const xn::ProductionNode& node, Register subscribe, Unregister unsubscribe,
                 Arguments... handlersAndCookie)
        : _node(node),
          _unsubscribe(unsubscribe),
          _status(subscribe(_node, handlersAndCookie..., &_handle))
    {}

    ~Subscription()
    {
        if (_status == XN_STATUS_OK && _node.IsValid())
            _unsubscribe(_node, _handle);
    }

    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    /// Whether the node accepted the handlers.
    XnStatus status() const { return _status; }

private:
    xn::ProductionNode _node;
    Unregister _unsubscribe;
    XnCallbackHandle _handle = nullptr;
    XnStatus _status;
};

/// Gives one handle to handlers that were registered together on `Count` events. For any thread.
template <size_t Count>
class HandleGroups {
public:
    /// An event ignores the null handle of a handler that is absent.
    using Group = std::array<XnCallbackHandle, Count>;

    XnCallbackHandle add(const Group& group)
    {
        const std::lock_guard lock(_mutex);
        return &_groups.emplace_back(group);
    }

    /// Forgets the group and returns it; all null for a handle that is unknown.
    Group take(XnCallbackHandle handle)
    {
        const std::lock_guard lock(_mutex);
        for (auto group = _groups.begin(); group != _groups.end(); ++group) {
            if (&*group == handle) {
                const Group taken = *group;
                _groups.erase(group);
                return taken;
            }
        }
        return {};
    }

private:
    std::mutex _mutex;
    std::list<Group> _groups;
};

} // namespace qel::module
