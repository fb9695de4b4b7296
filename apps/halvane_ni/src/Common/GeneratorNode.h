#pragma once

#include "Common/Callbacks.h"

#include <XnModuleCppInterface.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <list>

namespace qel::module {

/// What the four nodes share: whether they are generating, and whether their inputs have new data.
///
/// Inputs signal on a thread of their own, and may do so while the node is still busy with the last
/// frame. A plain flag that is cleared after the work would lose that signal, so signals are
/// counted, and the node says up to which one it has dealt with them.
class GeneratorNode : public virtual xn::ModuleGenerator {
public:
    XnBool IsGenerating() override { return _generating; }
    void StopGenerating() override;
    XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler, void* cookie,
                                               XnCallbackHandle& handle) override;
    void UnregisterFromGenerationRunningChange(XnCallbackHandle handle) override;

    XnBool IsNewDataAvailable(XnUInt64&) override { return hasNewData(); }
    XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler handler, void* cookie,
                                        XnCallbackHandle& handle) override;
    void UnregisterFromNewDataAvailable(XnCallbackHandle handle) override;

    /// Stops without telling the application, whose handlers must not meet a node that the runtime
    /// is destroying. Returns whether the node was generating.
    virtual bool halt();

protected:
    /// Starts generating, on the signals of `inputs`. One that accepts no handler just stays
    /// silent.
    void listenTo(std::initializer_list<XnNodeHandle> inputs);
    void raiseGenerationRunningChange() { _generationRunningEvent.Raise(); }

    bool hasNewData() const { return _signals != _signalsConsumed; }
    uint64_t signals() const { return _signals; }
    void consumeSignals(uint64_t upTo) { _signalsConsumed = upTo; }

private:
    static void XN_CALLBACK_TYPE onInputNewData(XnNodeHandle input, void* cookie);

    std::atomic<bool> _generating{false};
    std::atomic<uint64_t> _signals{0};
    std::atomic<uint64_t> _signalsConsumed{0};
    ChangeEvent _generationRunningEvent;
    ChangeEvent _newDataEvent;
    std::list<Subscription> _inputs;
};

/// Starts `input` unless it is generating already.
XnStatus ensureGenerating(xn::Generator& input);

} // namespace qel::module
