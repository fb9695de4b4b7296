/*
 * Keeps the running state of a node and passes on the new-data signals of its inputs. listenTo
 * subscribes to the inputs and marks the node as generating; each signal is then counted and
 * forwarded to the node's own listeners, until halt drops the subscriptions.
 */
#include "Common/GeneratorNode.h"

#include "Common/Errors.h"

namespace qel::module {

void GeneratorNode::StopGenerating()
{
    guarded([this] {
        if (halt())
            raiseGenerationRunningChange();
    });
}

XnStatus GeneratorNode::RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler,
                                                          void* cookie, XnCallbackHandle& handle)
{
    return _generationRunningEvent.Register(handler, cookie, handle);
}

void GeneratorNode::UnregisterFromGenerationRunningChange(XnCallbackHandle handle)
{
    _generationRunningEvent.Unregister(handle);
}

XnStatus GeneratorNode::RegisterToNewDataAvailable(XnModuleStateChangedHandler handler,
                                                   void* cookie, XnCallbackHandle& handle)
{
    return _newDataEvent.Register(handler, cookie, handle);
}

void GeneratorNode::UnregisterFromNewDataAvailable(XnCallbackHandle handle)
{
    _newDataEvent.Unregister(handle);
}

bool GeneratorNode::halt()
{
    const bool wasGenerating = _generating.exchange(false);
    // Destroying the subscriptions withdraws the handlers, whose cookie points to this node.
    _inputs.clear();
    return wasGenerating;
}

void GeneratorNode::listenTo(std::initializer_list<XnNodeHandle> inputs)
{
    // Call this only on an idle node, or each input gets a second handler and its signals count
    // twice.
    for (const XnNodeHandle input : inputs) {
        _inputs.emplace_back(input, xnRegisterToNewDataAvailable, xnUnregisterFromNewDataAvailable,
                             onInputNewData, this);
    }
    _generating = true;
}

void GeneratorNode::onInputNewData(XnNodeHandle, void* cookie)
{
    auto& node = *static_cast<GeneratorNode*>(cookie);
    // Counted before the event, so that a handler that asks at once whether there is new data gets
    // yes.
    ++node._signals;
    guarded([&] { node._newDataEvent.Raise(); });
}

XnStatus ensureGenerating(xn::Generator& input)
{
    return input.IsGenerating() ? XN_STATUS_OK : input.StartGenerating();
}

} // namespace qel::module
