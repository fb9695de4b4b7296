#include "recording/Registration.h"
#include "recording/SampleRecording.h"
#include "testing/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace qel::example {
namespace {

/// How a run of the example ended: its exit status, or -1, and the most memory it held at once.
struct Outcome {
    int status = -1;
    long peakKb = 0;
};

/// Runs the example on `recording`, as an application of its own with its output thrown away.
Outcome runExample(const std::string& recording, const std::string& sheet)
{
    std::vector<std::string> arguments{HALVANE_EXAMPLE, recording, sheet};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    Outcome run;
    int status = 0;
    rusage usage{};
    if (error != 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.peakKb = usage.ru_maxrss;
    return run;
}

TEST(Example, KeepsItsContactSheetInBoundedMemoryHoweverLongTheRecording)
{
    // An empty room, small, so that the module itself has little to do or to keep.
    const scene::Camera camera{{160, 120}, 1200, 8};
    const testing::TemporaryDirectory directory;
    const recording::Registration registration({{HALVANE_MODULE, testing::sampleDirectory()}});
    std::vector<long> peaksKb;
    for (const int frames : {100, 1000}) {
        const std::string path = directory.path() + std::to_string(frames) + ".oni";
        recording::writeRecording(path, camera, recording::Sequence(frames));
        const Outcome run = runExample(path, directory.path() + "sheet.png");
        ASSERT_EQ(run.status, 0) << frames << " frames";
        peaksKb.push_back(run.peakKb);
    }
    // The sheet's store holds at most 48 tiles of 320 x 240 colour pixels, 11 MB. Were every
    // frame kept, the 900 frames more would take 207 MB more.
    EXPECT_LT(peaksKb[1] - peaksKb[0], 32 * 1024)
        << peaksKb[0] << " kB for the short recording, " << peaksKb[1] << " kB for the long one";
}

} // namespace
} // namespace qel::example
