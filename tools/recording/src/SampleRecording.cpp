/*
 * Renders a sequence of people frame by frame and records it as an OpenNI file. `sampleSequence`
 * puts the choreography between two stretches of empty scenes; `writeRecording` hands each
 * rendered depth image to the mock node and then has the recorder store it.
 */
#include "recording/SampleRecording.h"

#include "recording/Choreography.h"
#include "recording/MockDepth.h"
#include "recording/Registration.h"

#include "scene/Scene.h"

#include <stdexcept>

namespace qel::recording {
namespace {

constexpr int EMPTY_FRAMES_BEFORE = 10;
constexpr int EMPTY_FRAMES_AFTER = 20;

Sequence sampleSequence()
{
    // These entries are empty lists of people, as are those that `resize` appends below.
    Sequence sequence(EMPTY_FRAMES_BEFORE);
    const Choreography choreography(false);
    for (const Choreography::Moment& moment : choreography.moments())
        sequence.push_back(moment.people);
    sequence.resize(sequence.size() + EMPTY_FRAMES_AFTER);
    return sequence;
}

} // namespace

void writeSampleRecording(const std::string& path)
{
    writeRecording(path, {{640, 480}, 1200, 8}, sampleSequence());
}

void writeRecording(const std::string& path, const scene::Camera& camera, const Sequence& sequence)
try {
    const scene::Scene scene(camera);
    // Must stand before the context: the variable has to be set when `Init` runs, and this way it
    // is also restored only after the context is gone.
    const Registration registration;

    xn::Context context;
    check(context.Init(), "Starting OpenNI");
    xn::MockDepthGenerator depth;
    createMockDepth(context, camera, depth);
    xn::Recorder recorder;
    check(recorder.Create(context), "Creating a recorder");
    check(recorder.SetDestination(XN_RECORD_MEDIUM_FILE, path.c_str()), "Opening the file");
    check(recorder.AddNodeToRecording(depth, XN_CODEC_16Z), "Recording the depth node");

    XnUInt32 frameId = 0;
    for (const std::vector<scene::Person>& people : sequence) {
        const cv::Mat pixels = scene.render(people).depth;
        // Counting starts at 1, so the first frame's time is one interval, not 0.
        ++frameId;
        check(depth.SetData(frameId, frameId * FRAME_INTERVAL_US,
                            pixels.total() * pixels.elemSize(), pixels.ptr<XnDepthPixel>()),
              "Showing a frame");
        check(recorder.Record(), "Recording a frame");
    }
    // The recorder goes first, while the node and the context that it uses still exist.
    recorder.Release();
    depth.Release();
    context.Release();
} catch (const std::exception& error) {
    throw std::runtime_error(path + ": " + error.what());
}

} // namespace qel::recording
