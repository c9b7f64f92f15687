// The hardware profile's video chip against its documented port protocol and timing, through the
// project's video test cartridge (tests/machine/cartridge/vdp_check.asm) and what it leaves in RAM.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "HeadlessSession.h"
#include "machine/Machine.h"

namespace quarvo {
namespace {

// The documented H counter: a line of 342 dots over 228 processor cycles (three dots every two
// cycles) from the first pixel on; the counter is the dot halved, 0x00-0x93, then 0xE9-0xFF.
int hOfCycle(int cycle) {
    const int dot = (cycle % 228) * 3 / 2;
    return dot < 296 ? dot / 2 : 0xE9 + (dot - 296) / 2;
}

// The cycles of a line at which the H counter reads h, and the first of them: the moment of an
// event documented at that H value.
std::vector<int> cyclesOfH(int h) {
    std::vector<int> cycles;
    for (int c = 0; c < 228; ++c)
        if (hOfCycle(c) == h) cycles.push_back(c);
    return cycles;
}
int firstCycleOfH(int h) {
    return cyclesOfH(h).at(0);
}

struct CartridgeRun {
    HeadlessSession session;
    bool completed = false;
    std::array<std::uint8_t, 0x400> ram{};
};

// Runs the cartridge on the hardware profile far enough for all of its measurements.
const CartridgeRun& cartridgeRun() {
    static CartridgeRun* run = [] {
        auto* r = new CartridgeRun;
        r->session.machine().setProfile(MachineProfile::hardware);
        if (r->session.open(QUARVO_VDP_CARTRIDGE).empty()) {
            r->completed = r->session.run(220, {});
            for (std::size_t at = 0; at < r->ram.size(); at += 0x80)
                r->session.machine().hub().readBlock(&r->ram[at],
                                                     static_cast<std::uint16_t>(0xC000 + at), 0x80);
        }
        return r;
    }();
    return *run;
}

std::uint8_t ramAt(std::uint16_t address) {
    return cartridgeRun().ram[address - 0xC000];
}

TEST(VdpTimingCartridge, RunsToTheEnd) {
    const CartridgeRun& run = cartridgeRun();
    ASSERT_TRUE(run.completed) << run.session.stopReason();
    EXPECT_EQ(ramAt(0xC01F), 0x5A);
}

TEST(VdpTimingCartridge, PortProtocolReadsTheConsolesBytes) {
    struct Case {
        const char* what;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"a write set-up fetches nothing: the buffer holds the last byte written", 0x44},
        {"the next read is VRAM at the set-up address", 0x11},
        {"a read set-up fetches its address at once", 0x22},
        {"a data write loads the read buffer", 0x55},
        {"a register write sets the address too", 0x66},
        {"a lone control byte sets the low address byte and keeps VRAM writes", 0x88},
        {"a palette write loads the read buffer, and a read in palette mode returns it", 0x2A},
        {"palette writes move the address VRAM reads use", 0x99},
        {"a status read resets the control latch", 0xBB},
        {"a data read resets the control latch", 0xCC},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ramAt(static_cast<std::uint16_t>(0xC000 + i)), cases[i].expected)
            << cases[i].what;
}

TEST(VdpTimingCartridge, HCounterFollowsTheDocumentedSequenceAcrossTheLine) {
    // Rounds of 229 cycles latch the counter one cycle later in the line each time: the 228
    // values are the sequence of one whole line from some starting cycle.
    std::vector<int> values;
    for (int i = 0; i < 228; ++i) values.push_back(ramAt(static_cast<std::uint16_t>(0xC100 + i)));
    int matches = 0;
    for (int start = 0; start < 228; ++start) {
        bool all = true;
        for (int i = 0; i < 228 && all; ++i) all = values[i] == hOfCycle(start + i);
        matches += all;
    }
    EXPECT_EQ(matches, 1);
    // Every documented value is read, and nothing else.
    for (int h = 0; h < 256; ++h) {
        const bool documented = h <= 0x93 || h >= 0xE9;
        EXPECT_EQ(std::find(values.begin(), values.end(), h) != values.end(), documented) << h;
    }
}

// A sweep: (measured byte, H latched 12 cycles before the access), one per frame, the access
// placed about `moment` (a cycle of the line). The access's cycle is known from the latched H to
// within the cycles that read the same H; a sample whose candidates fall on both sides of the
// moment says nothing. Checks each decided sample and that both sides were seen.
template <class Expect>
void checkSweep(std::uint16_t base, int moment, Expect expected, const char* what) {
    int before = 0, after = 0;
    for (int i = 0; i < 32; ++i) {
        const std::uint8_t value = ramAt(static_cast<std::uint16_t>(base + 2 * i));
        const int h = ramAt(static_cast<std::uint16_t>(base + 2 * i + 1));
        const std::vector<int> latches = cyclesOfH(h);
        ASSERT_FALSE(latches.empty()) << what << ": H " << h << " is not a documented value";
        const bool late = latches.front() + 12 >= moment;
        if (late != (latches.back() + 12 >= moment)) continue;
        (late ? after : before) += 1;
        EXPECT_EQ(value, expected(late)) << what << ", sample " << i << " (H " << h << ")";
    }
    EXPECT_GE(before, 2) << what << ": the sweep never read before the moment";
    EXPECT_GE(after, 2) << what << ": the sweep never read after it";
}

TEST(VdpTimingCartridge, VCounterMovesOnAtHCounterF4) {
    checkSweep(
        0xC200, firstCycleOfH(0xF4), [](bool late) { return late ? 0x11 : 0x10; },
        "V counter of line 16");
}

TEST(VdpTimingCartridge, FrameFlagReadsSetFromHCounterF5OfLine192) {
    checkSweep(
        0xC240, firstCycleOfH(0xF5), [](bool late) { return late ? 0x80 : 0x00; }, "frame flag");
}

TEST(VdpTimingCartridge, OverflowFlagReadsSetFromHCounterF5OfTheLineBefore) {
    // Nine sprites on lines 100-107: the search during line 99 finds the ninth.
    checkSweep(
        0xC280, firstCycleOfH(0xF5), [](bool late) { return late ? 0x40 : 0x00; }, "overflow flag");
}

TEST(VdpTimingCartridge, CollisionFlagReadsSetFromTheCollidingPixel) {
    // Two sprites at X 200 on lines 50-57: pixel 200 of line 50 is drawn at dot 200.
    checkSweep(
        0xC2C0, (2 * 200 + 2) / 3, [](bool late) { return late ? 0x20 : 0x00; }, "collision flag");
}

TEST(VdpTimingCartridge, SpriteFlagsNeedTheDisplayAndAVisibleLine) {
    EXPECT_EQ(ramAt(0xC010), 0x00) << "display off: no sprite is searched";
    EXPECT_EQ(ramAt(0xC011), 0x60) << "display on: overflow and collision";
    EXPECT_EQ(ramAt(0xC012), 0x00) << "sprites below the screen";
}

TEST(VdpTimingCartridge, ZoomedSpritesSideBySideCollide) {
    EXPECT_EQ(ramAt(0xC013), 0x00) << "8 pixels wide, side by side";
    EXPECT_EQ(ramAt(0xC014), 0x20) << "zoomed to 16, they overlap";
}

TEST(VdpTimingCartridge, TallModeCountsAndInterruptsOver224Lines) {
    EXPECT_EQ(ramAt(0xC018), 0xE5) << "the V counter after 0xEA";
    EXPECT_EQ(ramAt(0xC019), 0x00) << "no frame flag before line 224";
    EXPECT_EQ(ramAt(0xC01A), 0x80) << "the frame flag after line 224";
}

// Each handler latches the H counter 62 cycles after the interrupt is taken, which is at the end
// of the instruction under way at H counter 0xF3 (the longest of the waiting loop takes 13).
void checkInterrupts(std::uint16_t base, int count, const char* what,
                     const std::vector<int>& linesAfter) {
    const int earliest = firstCycleOfH(0xF3) + 62;
    for (int i = 0; i < count; ++i) {
        const int h = ramAt(static_cast<std::uint16_t>(base + 2 * i));
        const int v = ramAt(static_cast<std::uint16_t>(base + 2 * i + 1));
        bool inWindow = false;
        for (int c : cyclesOfH(h))
            for (int k = 0; k < 13; ++k) inWindow = inWindow || c == (earliest + k) % 228;
        EXPECT_TRUE(inWindow) << what << " " << i << ": H " << h;
        EXPECT_NE(std::find(linesAfter.begin(), linesAfter.end(), v), linesAfter.end())
            << what << " " << i << ": V " << v;
    }
}

TEST(VdpTimingCartridge, LineInterruptIsRaisedAtHCounterF3) {
    // Register 10 = 0x20: lines 32, 65, 98, 131 and 164, read on the line after.
    checkInterrupts(0xC300, 16, "line interrupt", {33, 66, 99, 132, 165});
}

TEST(VdpTimingCartridge, FrameInterruptIsRaisedAtHCounterF3OfLine192) {
    checkInterrupts(0xC320, 8, "frame interrupt", {0xC1});
}

}  // namespace
}  // namespace quarvo
