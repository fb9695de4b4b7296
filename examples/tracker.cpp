// Tracks people with whatever OpenNI module offers a user generator: on a recording, or on the
// sensor that is connected. Prints the events as they come and a summary, and saves a contact
// sheet of labelled depth frames with their skeletons.
//
// usage: halvane_example [RECORDING.oni] [SHEET.png]

#include <XnCppWrapper.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int SHEET_COLUMNS = 4;
constexpr int SHEET_ROWS = 3;
// The height follows from the depth frame's shape: 640 x 480 becomes 320 x 240.
constexpr int TILE_WIDTH = 320;
constexpr XnUInt16 MAX_USERS = 16;
// A bone is left out if either end lies below this, so joints of confidence 0 draw no lines.
constexpr XnFloat MIN_JOINT_CONFIDENCE = 0.001f;

/// The bones that the sheet draws, by OpenNI's joints.
constexpr std::pair<XnSkeletonJoint, XnSkeletonJoint> BONES[] = {
    {XN_SKEL_HEAD, XN_SKEL_NECK},
    {XN_SKEL_NECK, XN_SKEL_TORSO},
    {XN_SKEL_TORSO, XN_SKEL_WAIST},
    {XN_SKEL_NECK, XN_SKEL_LEFT_SHOULDER},
    {XN_SKEL_LEFT_SHOULDER, XN_SKEL_LEFT_ELBOW},
    {XN_SKEL_LEFT_ELBOW, XN_SKEL_LEFT_HAND},
    {XN_SKEL_NECK, XN_SKEL_RIGHT_SHOULDER},
    {XN_SKEL_RIGHT_SHOULDER, XN_SKEL_RIGHT_ELBOW},
    {XN_SKEL_RIGHT_ELBOW, XN_SKEL_RIGHT_HAND},
    {XN_SKEL_WAIST, XN_SKEL_LEFT_HIP},
    {XN_SKEL_LEFT_HIP, XN_SKEL_LEFT_KNEE},
    {XN_SKEL_LEFT_KNEE, XN_SKEL_LEFT_FOOT},
    {XN_SKEL_WAIST, XN_SKEL_RIGHT_HIP},
    {XN_SKEL_RIGHT_HIP, XN_SKEL_RIGHT_KNEE},
    {XN_SKEL_RIGHT_KNEE, XN_SKEL_RIGHT_FOOT},
};

// Set by the SIGINT handler and polled by the main loop and by waitUntilTracked().
std::atomic<bool> interrupted{false};

/// Counts what the handlers saw. User and hand-create events come on the module's own thread.
struct Events {
    // Guards the counters below, which the handlers write and run() reads for its summary.
    std::mutex mutex;
    int newUsers = 0;
    int lostUsers = 0;
    std::map<std::string, int> gestures;
    int handUpdates = 0;
};

// Global because the handlers are registered with a null cookie and have no other way to reach it.
Events events;

void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator& users, XnUserID id, void*)
{
    std::printf("new user %u\n", id);
    {
        // The inner block gives the lock back before the request below. A module may run
        // calibration callbacks inside that request, and one that took this mutex would then wait
        // for its own thread.
        const std::lock_guard lock(events.mutex);
        ++events.newUsers;
    }
    // First step towards a skeleton: the request leads to onCalibrationComplete(), which starts
    // the tracking.
    users.GetSkeletonCap().RequestCalibration(id, TRUE);
}

void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID id, void*)
{
    std::printf("lost user %u\n", id);
    const std::lock_guard lock(events.mutex);
    ++events.lostUsers;
}

void XN_CALLBACK_TYPE onCalibrationStart(xn::SkeletonCapability&, XnUserID, void*) {}

void XN_CALLBACK_TYPE onCalibrationComplete(xn::SkeletonCapability& skeleton, XnUserID id,
                                            XnCalibrationStatus status, void*)
{
    // With any other status the user stays untracked, and drawTile() gives them a colour but no
    // bones.
    if (status == XN_CALIBRATION_STATUS_OK) {
        std::printf("tracking user %u\n", id);
        skeleton.StartTracking(id);
    }
}

void XN_CALLBACK_TYPE onGesture(xn::GestureGenerator&, const XnChar* name, const XnPoint3D*,
                                const XnPoint3D*, void*)
{
    std::printf("gesture %s\n", name);
    const std::lock_guard lock(events.mutex);
    // The map keeps its own copy of the name, so the module's string need only last for this call.
    ++events.gestures[name];
}

void XN_CALLBACK_TYPE onGestureProgress(xn::GestureGenerator&, const XnChar*, const XnPoint3D*,
                                        XnFloat, void*)
{}

void XN_CALLBACK_TYPE onHandCreate(xn::HandsGenerator&, XnUserID hand, const XnPoint3D* at, XnFloat,
                                   void*)
{
    std::printf("hand %u at (%.0f, %.0f, %.0f)\n", hand, at->X, at->Y, at->Z);
}

void XN_CALLBACK_TYPE onHandUpdate(xn::HandsGenerator&, XnUserID, const XnPoint3D*, XnFloat, void*)
{
    const std::lock_guard lock(events.mutex);
    ++events.handUpdates;
}

void XN_CALLBACK_TYPE onHandDestroy(xn::HandsGenerator&, XnUserID hand, XnFloat, void*)
{
    std::printf("hand %u gone\n", hand);
}

/// Stops the program with one line on the error stream.
struct Failure {
    std::string message;
};

// Turns a failed OpenNI call into a Failure that unwinds to main(). The line reads `what`, a colon
// and OpenNI's own text for the status.
void check(XnStatus status, const std::string& what)
{
    if (status != XN_STATUS_OK)
        throw Failure{what + ": " + xnGetStatusString(status)};
}

cv::Scalar colourOf(XnUserID id)
{
    static const cv::Scalar COLOURS[] = {{60, 60, 230},  {60, 200, 60},  {230, 120, 40},
                                         {40, 200, 220}, {200, 60, 200}, {220, 220, 60}};
    // The colours repeat after six ids: users 1 and 7 look the same.
    return COLOURS[id % std::size(COLOURS)];
}

/// One frame of the sheet: depth in grey, each user in a colour, and the tracked skeletons.
cv::Mat drawTile(xn::DepthGenerator& depth, xn::UserGenerator& users)
{
    xn::DepthMetaData depthFrame;
    depth.GetMetaData(depthFrame);
    // Wraps OpenNI's buffer without copying it. cv::Mat takes no pointer to const, hence the cast;
    // the pixels must only be read, and only while `depthFrame` holds them.
    const cv::Mat depthMm(depthFrame.YRes(), depthFrame.XRes(), CV_16U,
                          const_cast<XnDepthPixel*>(depthFrame.Data()));
    cv::Mat grey;
    // Near is bright and far is dark: 2000 mm gives 191, and 8000 mm and beyond give 0.
    depthMm.convertTo(grey, CV_8U, -255.0 / 8000, 255);
    // Depth 0 means no measurement; the scaling alone would show it as the brightest grey.
    grey.setTo(0, depthMm == 0);
    cv::Mat tile;
    cv::cvtColor(grey, tile, cv::COLOR_GRAY2BGR);

    xn::SceneMetaData labelFrame;
    // User 0 asks for everybody's pixels at once, each holding the id of its user.
    users.GetUserPixels(0, labelFrame);
    const cv::Mat labels(labelFrame.YRes(), labelFrame.XRes(), CV_16U,
                         const_cast<XnLabel*>(labelFrame.Data()));
    XnUserID ids[MAX_USERS];
    // Goes in as the room in `ids` and comes back as the number of ids written.
    XnUInt16 count = MAX_USERS;
    users.GetUsers(ids, count);
    for (XnUInt16 i = 0; i < count; ++i) {
        // The mask below must have the tile's size. A generator that labels at another resolution
        // gets no colours, but its skeletons are still drawn.
        if (labels.size() == tile.size()) {
            cv::Mat tinted = tile.clone();
            tinted.setTo(colourOf(ids[i]), labels == ids[i]);
            // Outside the user both images are equal, so the mix changes nothing there. Inside, 40
            // % of the grey stays visible under the colour.
            cv::addWeighted(tile, 0.4, tinted, 0.6, 0, tile);
        }
        xn::SkeletonCapability skeleton = users.GetSkeletonCap();
        if (!skeleton.IsTracking(ids[i]))
            continue;
        for (const auto& [from, to] : BONES) {
            XnSkeletonJointPosition ends[2];
            // A refused or weak joint drops just this bone; the rest of the skeleton is still
            // drawn.
            if (skeleton.GetSkeletonJointPosition(ids[i], from, ends[0]) != XN_STATUS_OK ||
                skeleton.GetSkeletonJointPosition(ids[i], to, ends[1]) != XN_STATUS_OK ||
                ends[0].fConfidence < MIN_JOINT_CONFIDENCE ||
                ends[1].fConfidence < MIN_JOINT_CONFIDENCE)
                continue;
            XnPoint3D points[2] = {ends[0].position, ends[1].position};
            // Converts in place from millimetres in space to pixels of the depth frame, which the
            // tile still matches in size here.
            depth.ConvertRealWorldToProjective(2, points, points);
            cv::line(tile, {cvRound(points[0].X), cvRound(points[0].Y)},
                     {cvRound(points[1].X), cvRound(points[1].Y)}, {255, 255, 255}, 2, cv::LINE_AA);
        }
    }
    cv::putText(tile, "frame " + std::to_string(depth.GetFrameID()), {8, 24},
                cv::FONT_HERSHEY_SIMPLEX, 0.7, {255, 255, 255}, 2);
    // Has to come last, since the bones and the text are placed in depth-frame pixels.
    cv::resize(tile, tile, {TILE_WIDTH, TILE_WIDTH * tile.rows / std::max(tile.cols, 1)});
    return tile;
}

/// Waits until the user generator has finished its newest frame: it has new data until then. A
/// module that keeps the flag longer is not waited for without end.
void waitUntilTracked(xn::UserGenerator& users)
{
    constexpr auto PATIENCE = std::chrono::seconds(2);
    // A steady clock, so that setting the system time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (users.IsNewDataAvailable() && !interrupted &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

/// Frames for the contact sheet, spread over a sequence of unknown length in bounded memory: every
/// `stride`th frame is kept, and the stride doubles whenever the store is full.
class TileStore {
public:
    // `frameIndex` counts from 0, so the first frame is always kept. The answer depends on the
    // current stride and has to be asked anew for each frame.
    bool wants(int frameIndex) const { return frameIndex % _stride == 0; }

    // Expects only frames that wants() has accepted. Frame 47 brings the 48th tile at stride 1:
    // frames 0, 2, ... 46 stay, 24 tiles, and the stride becomes 2. The next frame wanted is 48,
    // so the spacing stays even.
    void add(cv::Mat tile)
    {
        _tiles.push_back(std::move(tile));
        if (_tiles.size() < CAPACITY)
            return;
        // Works in place because the tile read, 2 * i, never lies before the one written.
        // Assigning a cv::Mat shares the pixels and copies none.
        for (size_t i = 0; 2 * i < _tiles.size(); ++i)
            _tiles[i] = _tiles[2 * i];
        _tiles.resize((_tiles.size() + 1) / 2);
        _stride *= 2;
    }

    const std::vector<cv::Mat>& tiles() const { return _tiles; }

private:
    // 48 tiles for a sheet of 12. Even right after a thinning 24 are left, enough to fill every
    // slot.
    static constexpr size_t CAPACITY = 4 * SHEET_ROWS * SHEET_COLUMNS;
    std::vector<cv::Mat> _tiles;
    int _stride = 1;
};

void saveSheet(const std::vector<cv::Mat>& tiles, const std::string& path)
{
    if (tiles.empty())
        throw Failure{"No frame to put on the contact sheet " + path};
    // The first tile sets the size of every slot, so all tiles need to share it.
    const cv::Size tile = tiles.front().size();
    cv::Mat sheet = cv::Mat::zeros(tile.height * SHEET_ROWS, tile.width * SHEET_COLUMNS, CV_8UC3);
    // Spread over the whole sequence.
    const size_t slots = SHEET_ROWS * SHEET_COLUMNS;
    // With fewer tiles than slots, the remaining slots stay black.
    for (size_t slot = 0; slot < slots && slot < tiles.size(); ++slot) {
        // Picks evenly from the first tile to the last. With 30 tiles, slot 0 shows tile 0, slot 1
        // tile 29 / 11 = 2 and slot 11 tile 29.
        const size_t index = tiles.size() <= slots ? slot : slot * (tiles.size() - 1) / (slots - 1);
        const cv::Rect place(static_cast<int>(slot % SHEET_COLUMNS) * tile.width,
                             static_cast<int>(slot / SHEET_COLUMNS) * tile.height, tile.width,
                             tile.height);
        // `sheet(place)` is a view into the sheet, so the copy lands there as long as size and
        // type agree.
        tiles[index].copyTo(sheet(place));
    }
    if (!cv::imwrite(path, sheet))
        throw Failure{"Cannot write the contact sheet " + path};
}

int run(const char* recording, const std::string& sheetPath)
{
    xn::Context context;
    check(context.Init(), "Cannot start OpenNI");
    xn::Player player;
    if (recording) {
        if (context.OpenFileRecording(recording, player) != XN_STATUS_OK)
            throw Failure{std::string("Cannot play ") + recording +
                          ": it is missing or no OpenNI recording"};
        // Without this the player would start over at the end, and the loop below would not find
        // an end.
        check(player.SetRepeat(FALSE), "Cannot play the recording once");
        check(player.SetPlaybackSpeed(XN_PLAYBACK_SPEED_FASTEST), "Cannot play fast");
    }

    xn::DepthGenerator depth;
    xn::UserGenerator users;
    xn::GestureGenerator gestures;
    xn::HandsGenerator hands;
    check(depth.Create(context), "No depth node");
    check(users.Create(context), "No user generator");
    check(gestures.Create(context), "No gesture generator");
    check(hands.Create(context), "No hands generator");
    // Asked before GetSkeletonCap() is used, as a user generator need not offer skeletons.
    if (!users.IsCapabilitySupported(XN_CAPABILITY_SKELETON))
        throw Failure{"The user generator has no skeletons"};

    XnCallbackHandle userCallbacks = nullptr;
    XnCallbackHandle calibrationCallbacks = nullptr;
    XnCallbackHandle completeCallbacks = nullptr;
    XnCallbackHandle gestureCallbacks = nullptr;
    XnCallbackHandle handCallbacks = nullptr;
    check(users.RegisterUserCallbacks(onNewUser, onLostUser, nullptr, userCallbacks), "Users");
    xn::SkeletonCapability skeleton = users.GetSkeletonCap();
    check(skeleton.SetSkeletonProfile(XN_SKEL_PROFILE_ALL), "Skeleton profile");
    check(skeleton.RegisterToCalibrationStart(onCalibrationStart, nullptr, calibrationCallbacks),
          "Calibration");
    check(skeleton.RegisterToCalibrationComplete(onCalibrationComplete, nullptr, completeCallbacks),
          "Calibration");
    check(
        gestures.RegisterGestureCallbacks(onGesture, onGestureProgress, nullptr, gestureCallbacks),
        "Gestures");
    check(hands.RegisterHandCallbacks(onHandCreate, onHandUpdate, onHandDestroy, nullptr,
                                      handCallbacks),
          "Hands");
    // Comes after all the registrations, so that no event of the first frames is missed.
    check(context.StartGeneratingAll(), "Cannot start");

    TileStore tiles;
    // Id 0 stands for no frame yet; the loop counts a frame only when its id differs from this.
    XnUInt32 lastFrame = 0;
    int frames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!interrupted) {
        const XnStatus status = context.WaitOneUpdateAll(users);
        // The end of the recording arrives as a status of its own. It is tested before check(),
        // which would treat it as a failure.
        if (status == XN_STATUS_EOF)
            break;
        check(status, "Cannot read a frame");
        // The update call returns as soon as the user generator has a frame, and again while it
        // is still working on that frame. Each frame is counted once the module has finished it,
        // so that its tile shows that frame's skeletons.
        if (users.GetFrameID() != lastFrame) {
            lastFrame = users.GetFrameID();
            waitUntilTracked(users);
            // `frames` is still this frame's index, as it is raised only afterwards.
            if (tiles.wants(frames))
                tiles.add(drawTile(depth, users));
            ++frames;
        }
        // The player is at its end once it has given the last frame, which is counted above.
        if (recording && player.IsEOF())
            break;
    }
    // Covers reading, waiting and drawing the tiles, so the average printed below is not the
    // module's time alone.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Generation stops before the handlers are removed, which happens in the reverse order of
    // their registration.
    context.StopGeneratingAll();
    hands.UnregisterHandCallbacks(handCallbacks);
    gestures.UnregisterGestureCallbacks(gestureCallbacks);
    skeleton.UnregisterFromCalibrationComplete(completeCallbacks);
    skeleton.UnregisterFromCalibrationStart(calibrationCallbacks);
    users.UnregisterUserCallbacks(userCallbacks);

    // Also keeps the average below from dividing by zero.
    if (frames == 0)
        throw Failure{"No frame was tracked"};
    saveSheet(tiles.tiles(), sheetPath);

    // The handlers change these counters on another thread, so they are read under the same lock.
    const std::lock_guard lock(events.mutex);
    std::printf("\n%d frames in %.2f s: %.1f ms per frame\n", frames, seconds,
                1000 * seconds / frames);
    std::printf("%d new users, %d lost, %d hand updates\n", events.newUsers, events.lostUsers,
                events.handUpdates);
    std::printf("gestures:");
    for (const auto& [name, count] : events.gestures)
        std::printf(" %s %d", name.c_str(), count);
    std::printf("\ncontact sheet: %s\n", sheetPath.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A first argument with a leading dash, such as -h, is taken as a call for help and not as a
    // file name. Wrong usage ends with 2, a failure with 1.
    if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: %s [RECORDING.oni] [SHEET.png]\n", argv[0]);
        return 2;
    }
    // Ctrl+C only sets the flag. run() leaves its loop at the next test and still saves the sheet
    // and prints the summary of the frames so far.
    std::signal(SIGINT, [](int) { interrupted = true; });
    // Line buffering shows each event at once, even when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        // Without a recording, run() gets null and opens no player, which leaves the connected
        // sensor as the source.
        return run(argc > 1 ? argv[1] : nullptr, argc > 2 ? argv[2] : "halvane_sheet.png");
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[0], failure.message.c_str());
        return 1;
    }
}
