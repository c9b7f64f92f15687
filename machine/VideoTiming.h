// Where things happen in the hardware profile's scan line: the 342-dot line laid over 228
// processor cycles, the H counter's values and the dots at which the video chip's counter,
// interrupts and flags change.
#pragma once

#include <cstdint>

namespace quarvo::video_timing {

// Cycle 0 of a line is the dot where the H counter reads 0x00, the first pixel of the picture.
// Two processor cycles take three dots.
constexpr int kCyclesPerLine = 228;
constexpr int kDotsPerLine = 342;

constexpr int dotOfCycle(int cycle) {
    return cycle * 3 / 2;
}

// The first cycle at which the dot has been reached.
constexpr int cycleOfDot(int dot) {
    return (2 * dot + 2) / 3;
}

// The H counter is the line's dot count halved: 0x00-0x93 over the first 296 dots, then it
// jumps to 0xE9 and runs up to 0xFF for the last 46.
constexpr std::uint8_t hCounterOfDot(int dot) {
    return static_cast<std::uint8_t>(((dot < 296 ? dot : dot - kDotsPerLine) >> 1) & 0xFF);
}

constexpr int dotOfHCounter(std::uint8_t h) {
    return h >= 0xE9 ? 296 + 2 * (h - 0xE9) : 2 * h;
}

constexpr std::uint8_t hCounterOfCycle(int cycle) {
    return hCounterOfDot(dotOfCycle(cycle % kCyclesPerLine));
}

// Timing notes measured on a Master System II: the frame and line interrupts are raised at
// H counter 0xF3, the V counter moves on at 0xF4, the frame interrupt and overflow flags can be
// read from 0xF5, a collision flag at the dot of the collision.
constexpr int kInterruptCycle = cycleOfDot(dotOfHCounter(0xF3));
constexpr int kVCounterCycle = cycleOfDot(dotOfHCounter(0xF4));
constexpr int kFlagCycle = cycleOfDot(dotOfHCounter(0xF5));

constexpr int cycleOfPixel(int x) {
    return cycleOfDot(x);
}

static_assert(hCounterOfCycle(0) == 0x00 && hCounterOfDot(295) == 0x93 &&
              hCounterOfDot(296) == 0xE9 && hCounterOfDot(341) == 0xFF);
static_assert(kInterruptCycle == 211 && kVCounterCycle == 212 && kFlagCycle == 214);

}  // namespace quarvo::video_timing
