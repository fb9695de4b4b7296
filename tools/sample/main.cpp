// Trains the forests of the sample configuration on rendered people. The files depend on nothing
// but the settings: not on the time, and not on the number of cores.

#include "sample/VitruvianFiles.h"
#include "sample/Votes.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace qel::sample;

    if (argc != 2) {
        std::cerr << "usage: make_sample DIRECTORY\n";
        return 2;
    }
    try {
        const std::filesystem::path directory = argv[1];
        std::filesystem::create_directories(directory);
        const Settings settings;
        makeForest(settings, settings.mainForest, directory / "forest.bin",
                   votesWriter(settings, directory / "votes"));
        makeForest(settings, settings.angleForest, directory / "angle_forest.bin",
                   votesWriter(settings, directory / "angle_votes"));
        makeForest(settings, settings.vitruvianTree, directory / "vitruvian_tree.bin",
                   vitruvianWriter(settings, VITRUVIAN_SKELETON_FILE, directory / "vitruvian"));
    } catch (const std::exception& error) {
        std::cerr << "make_sample: " << error.what() << '\n';
        return 1;
    }
}
