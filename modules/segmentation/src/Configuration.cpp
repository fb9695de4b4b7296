/*
 * Turns the configuration's section into the settings of the classic segmentations, the background
 * model and the experimental segmentation. Values read without a fallback are required, and those
 * read with one are optional. The classic settings are checked after all of them are read, because
 * the limits on some depend on the chosen type.
 */
#include "Configuration.h"

#include "ClassicPipeline.h"
#include "motion/MotionSegmentation.h"
#include "ni/CoordConverter.h"
#include "pcl/PCLSegmentation.h"
#include "segmentation_experimental/UserSegmentator.h"
#include "simple/SimpleSegmentation.h"

#include <limits>

namespace qel::segmentation {
namespace {

using utils::io::JsonNode;

// Tried on the usual frame size, since the real one is not known yet; workingSize still guards
// smaller frames. At 640 x 480 a factor of 0.002 would give 1 x 0 and be rejected, as are 0 and
// negative factors.
void checkScaleFactor(const JsonNode& section, float factor)
{
    constexpr float LARGEST = 4; // Enlarging shows nothing new, and memory grows with the square.
    const cv::Size usualInput(utils::ni::REFERENCE_WIDTH, utils::ni::REFERENCE_HEIGHT);
    if (factor > LARGEST || scaledSize(usualInput, factor).empty())
        section.reject("ScaleFactor", "must leave at least one pixel and be at most 4");
}

// Each type is checked just for what limits it: the top-view variants for the distance, Stereo for
// the median. The last branch excludes types by name instead of asking for Stereo, so that it also
// covers unknown names, which makeSegmentation runs as Stereo.
void checkForType(const JsonNode& section, const SegmentationSettings& settings)
{
    constexpr int COARSEST_TOP_VIEW_CELL = 20;
    constexpr int FARTHEST_DEPTH = std::numeric_limits<short>::max();

    const std::string& type = settings.segmentationType;
    if (type == PCLSegmentation::TYPE_NAME || type == SimpleSegmentation::TYPE_NAME) {
        // These two size their top views by it.
        if (settings.maxDistance < COARSEST_TOP_VIEW_CELL || settings.maxDistance > FARTHEST_DEPTH)
            section.reject("MAX_DISTANCE", "must be from 20 to 32767 for " + type);
    } else if (type != MotionSegmentation::TYPE_NAME &&
               type != segmentation_experimental::SEGMENTATION_TYPE) {
        // OpenCV has no other median of 16-bit images.
        const int median = settings.median;
        if (median > 1 && median != 3 && median != 5)
            section.reject("median", "must be 0, 1, 3 or 5");
    }
}

} // namespace

// Fields without a key here, such as userTableSize and missLimit, keep the defaults of the struct.
// A missing key is reported before an unusable value, as the checks come last.
SegmentationSettings readSettings(const JsonNode& section, float focalLength)
{
    SegmentationSettings settings;
    settings.focalLength = focalLength;
    settings.scaleFactor = section.get<float>("ScaleFactor");
    settings.segmentationType = section.get<std::string>("Type");
    settings.median = section.get<int>("median");
    settings.minHumanTTL = section.get<int>("minHumanTTL");
    settings.skipFrames = section.get<int>("skipFrames");
    settings.motionThreshold = static_cast<float>(section.get<int>("MOTION_THRESHOLD"));
    settings.minCheckDistance = section.get<int>("MIN_CHECK_DISTANCE");
    settings.maxDistance = section.get<int>("MAX_DISTANCE");
    settings.pixelization = section.get<int>("Pixelization") != 0;
    settings.floorDetectorType = section.get<std::string>("FloorDetector");
    settings.floorMaxError = static_cast<float>(section.get<int>("FloorMaxError"));

    checkScaleFactor(section, settings.scaleFactor);
    checkForType(section, settings);
    return settings;
}

// PeopleTracker calls this before it looks at the type, so the mode is required for the classic
// segmentations as well, though they are not given the result.
BackgroundSettings readBackgroundSettings(const JsonNode& section)
{
    BackgroundSettings background;
    const auto mode = section.get<std::string>("Background.BackgroundMode");
    background.calibrationFrames =
        section.get("Background.CalibrationFramesNumber", background.calibrationFrames);
    // Any other text leaves the mode at its default. The picture's path is looked up for the
    // static_memory mode alone.
    if (mode == "static_first_frame") {
        background.mode = BackgroundSettings::Mode::StaticFirstFrame;
    } else if (mode == "static_memory") {
        background.mode = BackgroundSettings::Mode::StaticMemory;
        background.picturePath = section.get("Background.PicturePath", std::string());
    }
    return background;
}

UserSegmentatorParams readExperimentalParams(const JsonNode& section, float horizontalFov,
                                             float verticalFov)
{
    using Mode = UserSegmentatorParams::Mode;

    UserSegmentatorParams params;
    params.tofHacks = section.get<bool>("TOFHacks");
    params.userFinderOn = section.get("UserFinderOn", false);
    // One key sets both tofHacks and the mode, so the two cannot disagree.
    params.mode = params.tofHacks ? Mode::TimeOfFlight : Mode::StructuredLight;
    params.horizontalFov = horizontalFov;
    params.verticalFov = verticalFov;
    params.unmirrored = true;
    return params;
}

} // namespace qel::segmentation
