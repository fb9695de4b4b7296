/*
 * Gives each default-constructed frame the next number from one atomic, program-wide counter.
 */
#include "gesture_recognition/HandFrame.h"

#include <atomic>

namespace qel::gesture_recognition {

HandFrame::HandFrame()
{
    static std::atomic<uint32_t> nextNumber{0};
    frameNumber = nextNumber++;
}

} // namespace qel::gesture_recognition
