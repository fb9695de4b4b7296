#pragma once

#include "Common/GeneratorNode.h"

#include "gesture_recognition/Recognizer.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel::module {

/// Recognises the hand gestures of every user of a user node, for whom it also switches skeleton
/// tracking on and off. It reads that node as an application would, so any vendor's will do.
///
/// Gestures are recognised, and their handlers called, within the application's update call.
class ModuleGestureRecognizer final : public GeneratorNode,
                                      public virtual xn::ModuleGestureGenerator {
public:
    /// Uses the built-in recognizer unless both `configDir` and `recognizerFile` are given. Throws
    /// `gesture_recognition::Error` if the user node refuses handlers or offers no skeleton.
    ModuleGestureRecognizer(const xn::DepthGenerator& depth, const xn::UserGenerator& user,
                            std::string configDir, std::string recognizerFile);

    XnStatus StartGenerating() override;
    void StopGenerating() override;
    XnStatus UpdateData() override;
    XnUInt32 GetDataSize() override { return 0; }
    XnUInt64 GetTimestamp() override { return 0; }
    XnUInt32 GetFrameID() override { return 0; }

    // Adding and removing change only what is listed: every gesture is always reported. Unknown
    // names are accepted, because applications ask for other vendors' gestures as a matter of
    // course.
    XnStatus AddGesture(const XnChar* name, XnBoundingBox3D* area) override;
    XnStatus RemoveGesture(const XnChar* name) override;
    XnBool IsGestureAvailable(const XnChar* name) override;
    XnBool IsGestureProgressSupported(const XnChar*) override { return FALSE; }

    XnStatus EnumerateGestures(XnChar** names, XnUInt16& count) override;
    XnStatus EnumerateAllGestures(XnChar** names, XnUInt32 nameLength, XnUInt16& count) override;
    XnStatus GetActiveGestures(XnChar** names, XnUInt16& count) override;
    XnStatus GetAllActiveGestures(XnChar** names, XnUInt32 nameLength, XnUInt16& count) override;

    /// `onRecognized` gets (0, 0, 0) for both positions; `onProgress` is never called.
    XnStatus RegisterGestureCallbacks(XnModuleGestureRecognized onRecognized,
                                      XnModuleGestureProgress onProgress, void* cookie,
                                      XnCallbackHandle& handle) override;
    void UnregisterGestureCallbacks(XnCallbackHandle handle) override;
    XnStatus RegisterToGestureChange(XnModuleStateChangedHandler handler, void* cookie,
                                     XnCallbackHandle& handle) override;
    void UnregisterFromGestureChange(XnCallbackHandle handle) override;

    XnStatus RegisterToGestureIntermediateStageCompleted(XnModuleGestureIntermediateStageCompleted,
                                                         void*, XnCallbackHandle&) override
    {
        return XN_STATUS_NOT_IMPLEMENTED;
    }
    XnStatus
    RegisterToGestureReadyForNextIntermediateStage(XnModuleGestureReadyForNextIntermediateStage,
                                                   void*, XnCallbackHandle&) override
    {
        return XN_STATUS_NOT_IMPLEMENTED;
    }
    void UnregisterFromGestureIntermediateStageCompleted(XnCallbackHandle) override {}
    void UnregisterFromGestureReadyForNextIntermediateStage(XnCallbackHandle) override {}

private:
    using HandFrame = gesture_recognition::HandFrame;
    using Recognizer = gesture_recognition::Recognizer;
    /// The left hand's and the right hand's.
    using RecognizerPair = std::array<std::unique_ptr<Recognizer>, 2>;

    struct Gesture {
        std::string name;
        bool active = true;
    };

    enum class Listing { ALL, ACTIVE };

    std::unique_ptr<Recognizer> makeRecognizer() const;
    void addUser(XnUserID user);
    void followHands(XnUserID user, const RecognizerPair& recognizers, HandFrame& frame);
    /// Returns false for a hand that is unknown or outside the depth map.
    bool placeHand(const std::optional<XnSkeletonJointPosition>& hand, HandFrame& frame) const;

    XnStatus setActive(const char* name, bool active);
    /// Without `nameLength`, the buffers are trusted to be long enough.
    XnStatus list(Listing listing, char** names, std::optional<size_t> nameLength,
                  XnUInt16& count) const;

    xn::DepthGenerator _depthGen;
    xn::UserGenerator _userGen;
    const std::string _configDir;
    const std::string _recognizerFile;

    std::map<XnUserID, RecognizerPair> _recognizers;
    std::vector<Gesture> _gestures;
    XnEvent3Args<const XnChar*, const XnPoint3D*, const XnPoint3D*> _gestureRecognizedEvent;
    ChangeEvent _gestureChangeEvent;

    Subscription _userCallbacks;
    Subscription _userExitCallback;
    Subscription _userReEnterCallback;
};

} // namespace qel::module
