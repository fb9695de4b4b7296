/*
 * Checks the gesture rules on scripted hand paths, and the archive on files written by the library
 * or by hand. The path tests run through `play`, which feeds a recognizer frame by frame and
 * writes down what it reports and when. The archive tests also watch memory: a hook installed at
 * start-up records the largest allocation, which shows whether a bad length in a file was acted
 * on.
 */
#include "gesture_recognition/AnalogousRecognizer.h"
#include "gesture_recognition/Error.h"

#include "allocations/Allocations.h"
#include "testing/Files.h"

#include <boost/archive/archive_exception.hpp>
#include <gmock/gmock.h>

#include <atomic>

// Keeps the largest request of the whole test program, so that a test can tell whether a length
// read from a file was believed.
namespace {
std::atomic<size_t> largestRequest{0};

// Keeps a running maximum without a lock. A failed exchange reloads `largest`, so the loop ends as
// soon as the recorded value is at least `size`.
bool noteSize(size_t size, const void*)
{
    size_t largest = largestRequest;
    while (size > largest && !largestRequest.compare_exchange_weak(largest, size)) {
    }
    return true;
}
// Initializing this variable installs the hook; the comma expression only supplies a value for it.
[[maybe_unused]] const bool g_noting = (qel::testing::watchAllocations(noteSize), true);
} // namespace

namespace qel::gesture_recognition {
namespace {

using boost::archive::archive_exception;

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::Throws;

constexpr float HEAD_Z = 2000;
// 300 mm in front of the head, just past the 280 mm that start an attempt.
constexpr float HELD_OUT = 1700;

/// What a hand on `path` gives: "name#id@frame " for each gesture.
std::string play(Recognizer& recognizer, const std::vector<cv::Point3f>& path)
{
    std::string seen;
    std::vector<RecognizedGesture> gestures;
    for (size_t i = 0; i < path.size(); ++i) {
        HandFrame frame;
        frame.handPosition = path[i];
        frame.handPosition3d = path[i];
        frame.headPosition3d = {0, 0, HEAD_Z};
        recognizer.addFrame(frame);
        // Called for every frame, because only the newest one is judged.
        recognizer.recognize(gestures);
        for (const RecognizedGesture& gesture : gestures)
            seen += gesture.name + '#' + std::to_string(gesture.id) + '@' + std::to_string(i) + ' ';
    }
    return seen;
}

TEST(AnalogousRecognizer, FollowsTheRulesOfEachGesture)
{
    constexpr float Z = HELD_OUT;
    // Many paths sit right at a limit. A move of exactly 200 mm is no swipe, but 200.5 is.
    // "diagonal" fails as 250 is not more than 2.5 * 100, and "not held out" because its hand is
    // exactly 280 mm in front. "push, on turning" stays silent while the depth stands still at
    // 1500 and reports at 1510. "short push" has only 150 mm left when it turns, and "slanting
    // push" fails at 190 against 2 * 95.
    const struct {
        const char* what;
        std::vector<cv::Point3f> path;
        const char* expected;
    } cases[] = {
        {"left", {{0, 0, Z}, {100, 0, Z}, {200, 0, Z}, {200.5, 0, Z}}, "left#1@3 "},
        {"right", {{500, 0, Z}, {250, 99, Z}}, "right#2@1 "},
        {"up", {{0, 0, Z}, {-99, 250, Z}}, "up#3@1 "},
        {"down", {{0, 0, Z}, {0, -250, Z}}, "down#4@1 "},
        {"diagonal", {{0, 0, Z}, {250, 100, Z}, {300, -150, Z}}, ""},
        {"not held out", {{0, 0, HEAD_Z - 280}, {300, 0, HEAD_Z - 280}}, ""},
        {"push, on turning", {{0, 0, Z}, {0, 0, 1500}, {0, 0, 1500}, {0, 0, 1510}}, "push#5@3 "},
        {"short push", {{0, 0, Z}, {0, 0, 1540}, {0, 0, 1550}}, ""},
        {"slanting push", {{0, 0, Z}, {0, 95, 1500}, {0, 95, 1510}, {95, 0, 1520}}, ""},
        {"one per attempt",
         {{0, 0, Z}, {250, 0, Z}, {0, 250, Z}, {0, 0, 1500}, {0, 0, 1510}},
         "left#1@1 "},
        {"while ending, and again",
         {{0, 0, Z}, {250, 0, HEAD_Z}, {900, 0, Z}, {900, 250, Z}},
         "left#1@1 up#3@3 "},
    };
    // The last two paths test the attempt itself. In "one per attempt" the hand never withdraws,
    // so the later moves go unreported. In "while ending, and again" the hand is back at the
    // head's depth in frame 1, yet that frame still completes the swipe; frame 2 then sets a new
    // start at x = 900.
    for (const auto& [what, path, expected] : cases) {
        // A new recognizer for each case, so that no attempt carries over.
        AnalogousRecognizer recognizer;
        EXPECT_EQ(play(recognizer, path), expected) << what;
    }
}

TEST(AnalogousRecognizer, GivesUpAtTheTenthPointInARowWithoutAHand)
{
    AnalogousRecognizer recognizer;
    const HandPoint hand{{}, {0, 0, HELD_OUT}, {0, 0, HEAD_Z}};
    std::vector<RecognizedGesture> gestures;
    // The hand that opens the second round clears the nine misses of the first. Without that, the
    // tenth miss would fall in the second round and end the attempt early.
    for (int round = 0; round < 2; ++round) {
        recognizer.addHandPoint(hand);
        recognizer.recognize(gestures);
        for (int i = 0; i < 9; ++i)
            recognizer.addHandPoint({});
        EXPECT_TRUE(recognizer.isStarted());
    }
    recognizer.addHandPoint({});
    // The history is empty after the reset, so this call cannot start a new attempt.
    recognizer.recognize(gestures);
    EXPECT_FALSE(recognizer.isStarted());
}

TEST(RecognizerArchive, CarriesTheClassButNoState)
{
    const testing::TemporaryDirectory directory;
    const std::string path = directory.path() + "recognizer";
    AnalogousRecognizer started;
    // One held-out frame is enough to start an attempt, so the check below shows that this state
    // is not stored.
    play(started, {{0, 0, HELD_OUT}});
    Recognizer::saveToFile(&started, path);

    // The 22 and the 19 are the lengths of the texts that follow them.
    const std::string byOlderBoost = directory.write(
        "older", "22 serialization::archive 10 0 19 AnalogousRecognizer 1 0\n0 0 0\n");
    for (const std::string& file : {path, byOlderBoost}) {
        const std::unique_ptr<Recognizer> built = Recognizer::build(file);
        // The existing entry shows that names are appended, not replaced.
        std::vector<std::string> names = {"kept"};
        built->getGestureNames(names);
        EXPECT_THAT(names, ElementsAre("kept", "left", "right", "down", "up", "push"));
        EXPECT_FALSE(built->isStarted());
    }

    // A null pointer is stored too and comes back as null.
    Recognizer::saveToFile(nullptr, path);
    EXPECT_EQ(Recognizer::build(path), nullptr);
}

TEST(RecognizerArchive, RefusesBadFiles)
{
    const testing::TemporaryDirectory directory;
    // The directory "no" does not exist, so neither reading nor writing can open the file.
    const std::string missing = directory.path() + "no/such";
    EXPECT_THAT(
        [&] { Recognizer::build(missing); },
        Throws<Error>(Field(&Error::message, "Recognizer::build: can't open file " + missing)));
    EXPECT_THROW(Recognizer::saveToFile(nullptr, missing), Error);

    // Every length is checked against what the file holds before anything is allocated for it,
    // and the abstract base, although registered, is no class an archive may create.
    constexpr size_t SMALL = size_t{1} << 20;
    // In turn: no length at the start, an unknown class, a class id other than 0 or -1, the
    // abstract base, and then lengths that are too large or negative, for the key and for the
    // signature.
    const struct {
        const char* content;
        archive_exception::exception_code error;
    } cases[] = {
        {"hello", archive_exception::input_stream_error},
        {"22 serialization::archive 10 0 5 Other 1 0\n0 0 0\n",
         archive_exception::unregistered_class},
        {"22 serialization::archive 10 7 19 AnalogousRecognizer 1 0\n0 0 0\n",
         archive_exception::unregistered_class},
        {"22 serialization::archive 18 0 10 Recognizer 1 0\n0 0 0\n",
         archive_exception::unregistered_class},
        {"22 serialization::archive 18 0 2000000000 AnalogousRecognizer 1 0\n0 0 0\n",
         archive_exception::input_stream_error},
        {"22 serialization::archive 18 0 -19 AnalogousRecognizer 1 0\n0 0 0\n",
         archive_exception::input_stream_error},
        {"2000000000 serialization::archive 18 0 19 AnalogousRecognizer 1 0\n0 0 0\n",
         archive_exception::input_stream_error},
    };
    for (const auto& [content, error] : cases) {
        const std::string file = directory.write("bad", content);
        // Cleared after the file is written, so that writing it does not count.
        largestRequest = 0;
        EXPECT_THAT([&] { Recognizer::build(file); },
                    Throws<archive_exception>(Field(&archive_exception::code, error)))
            << content;
        // Without a recorded request the upper limit below would hold trivially and prove nothing.
        EXPECT_GT(largestRequest, 0u) << "no request was seen";
        EXPECT_LT(largestRequest, SMALL) << content;
    }
}

} // namespace
} // namespace qel::gesture_recognition
