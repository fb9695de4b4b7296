// Writes the sample recording: a rendered person who walks in and makes the five gestures.

#include "recording/SampleRecording.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_recording FILE.oni\n";
        return 2;
    }
    try {
        qel::recording::writeSampleRecording(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "make_recording: " << error.what() << '\n';
        return 1;
    }
}
