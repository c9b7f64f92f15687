// Machine: wiring, self-test of all five devices, reset, and the frame loop with its carried
// budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/Machine.h"
#include "tests/machine/MachineRig.h"

namespace quarvo {
namespace {

using testing::MachineRig;

// The read is checked inside the helper, so a device that refuses the index fails the test instead
// of passing the initial 0 off as an error-free DSR. It is an EXPECT because the ASSERT macros
// need a function returning void.
std::uint16_t dsrOf(auto& device) {
    std::uint16_t v = 0;
    EXPECT_TRUE(device.readZxr(zxr::kDsr, v));
    return v;
}
std::uint16_t avrOf(auto& device) {
    std::uint16_t v = 0;
    EXPECT_TRUE(device.readZxr(zxr::kAvr, v));
    return v;
}

TEST(MachineSelfTest, EveryDeviceRunsAndTheSlotJudgesTheImage) {
    struct Case {
        const char* what;
        std::size_t size;
        bool nullImage;
        bool ok;
        std::uint16_t slotDsr;
    } cases[] = {
        {"48 KB", 49152, false, true, 0x0000},    {"16 KB", 16384, false, true, 0x0000},
        {"empty", 0, false, false, 0x2000},       {"odd size", 16385, false, false, 0x2000},
        {"no image", 16384, true, false, 0x2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fill differs from 0xFF, which the machine reads as after a refused image, so the
        // byte read at the end of the case tells the two apart.
        std::vector<std::uint8_t> image(c.size, 0xC9);
        auto machine = std::make_unique<Machine>();
        EXPECT_EQ(machine->powerOnSelfTest(c.nullImage ? nullptr : image.data(), image.size(),
                                           Machine::kStandardConfig),
                  c.ok);
        EXPECT_EQ(dsrOf(machine->cartridgeSlot()), c.slotDsr);
        // A refused image still runs the other four tests.
        EXPECT_EQ(dsrOf(machine->hub()), 0);
        EXPECT_EQ(dsrOf(machine->systemRam()), 0);
        EXPECT_EQ(dsrOf(machine->videoDisplayProcessor()), 0);
        // Only the top four bits of the processor's DSR are judged here; the other devices must
        // read exactly their expected code.
        EXPECT_EQ(dsrOf(machine->processor()) & 0xF000, 0);
        EXPECT_EQ(avrOf(machine->processor()), 0);
        EXPECT_EQ(avrOf(machine->videoDisplayProcessor()), 0);

        // Reset and running are defined whatever the verdict.
        EXPECT_TRUE(machine->reset());
        std::uint8_t v = 0;
        EXPECT_EQ(machine->hub().readByte(0x0000, v), kBusAnswered);
        EXPECT_EQ(v, c.ok ? 0xC9 : 0xFF);
    }
}

TEST(MachineReset, DeviceStatesAfterReset) {
    MachineRig rig;
    ASSERT_TRUE(rig.selfTestOk);
    EXPECT_TRUE(rig.machine->isStopped()) << "a reset leaves the processor stopped";
    // A whole line's worth of cycles: nothing is carried into the first line after a reset.
    EXPECT_EQ(rig.machine->lineCycleBudget(), 250);
    std::uint16_t mcr = 0;
    rig.machine->hub().readZxr(MemoryIoHub::kMcr, mcr);
    EXPECT_EQ(mcr, 0x9F);
    std::uint16_t pfer = 0;
    rig.machine->cartridgeSlot().readZxr(CartridgeSlot::kPfer, pfer);
    EXPECT_EQ(pfer, 0x0F);
    EXPECT_EQ(rig.pc(), 0);

    EXPECT_TRUE(rig.machine->setStopFlag(false)) << "returns the previous state";
    EXPECT_FALSE(rig.machine->isStopped());
    EXPECT_FALSE(rig.machine->setStopFlag(true));
    EXPECT_TRUE(rig.machine->isStopped());
}

TEST(MachineRunFrames, LineCounts) {
    struct Case {
        std::int32_t frames;
        bool running;
        std::int32_t lines;
    } cases[] = {{1, true, 262}, {2, true, 524}, {0, true, 0}, {-3, true, 0}, {1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        MachineRig rig;
        if (c.running) rig.go();
        EXPECT_EQ(rig.machine->runFrames(c.frames), c.lines);
        // The expected line wraps per frame: 262 % 262 and 524 % 262 are both 0, so whole frames
        // end on the line they started from.
        EXPECT_EQ(rig.currentLine(), c.lines % 262) << "one line step per counted line";
        // Using up the requested frames does not stop the processor, and neither does a count of 0
        // or -3.
        EXPECT_EQ(rig.machine->isStopped(), !c.running);
        if (!c.running || c.lines == 0) {
            EXPECT_EQ(rig.pc(), 0) << "nothing ran";
        }
    }
}

TEST(MachineInterrupts, FrameInterruptAndPauseReachTheProcessor) {
    MachineRig rig;
    ASSERT_TRUE(rig.machine->videoDisplayProcessor().writeZxr(0xD1, 0x20));  // frame interrupt on
    rig.go();
    EXPECT_EQ(rig.machine->processor().interruptStatus() & 0x40, 0);
    ASSERT_EQ(rig.machine->runFrames(1), 262);
    EXPECT_EQ(rig.machine->processor().interruptStatus() & 0x40, 0x40) << "line asserted";
    std::uint8_t status = 0;
    // This read has a side effect: it returns the frame flag in bit 7 and drops the interrupt
    // line, so the check for the asserted line has to come before it.
    EXPECT_EQ(rig.machine->hub().readPort(0xBF, status), 1u);
    EXPECT_EQ(status & 0x80, 0x80);
    EXPECT_EQ(rig.machine->processor().interruptStatus() & 0x40, 0) << "released by the read";

    rig.machine->hub().raisePause();
    // No frame runs after raisePause, so the pause must reach the processor within that call, with
    // both bits of 0x0C set.
    EXPECT_EQ(rig.machine->processor().interruptStatus() & 0x0C, 0x0C);
}

TEST(MachineMemory, HubReachesTheBoundImageAndKeepsRamAcrossImages) {
    std::vector<std::uint8_t> first(32768, 0x11), second(16384, 0x22);
    Machine machine;
    ASSERT_TRUE(machine.powerOnSelfTest(first.data(), first.size(), 0x90));
    machine.reset();
    std::uint8_t v = 0;
    machine.hub().readByte(0x4000, v);
    EXPECT_EQ(v, 0x11);
    // 0xD000 and 0xF000 name the same RAM cell, since both give 0x1000 under the mask 0x1FFF.
    // Written before the second self-test and read after the second reset, it shows that neither
    // step clears RAM.
    machine.hub().writeByte(0xD000, 0x5A);
    ASSERT_TRUE(machine.powerOnSelfTest(second.data(), second.size(), 0x90));
    machine.reset();
    first = {};  // the first image may go once the second is bound
    // The second image has a single 16 KB bank, so this address, bank 1 of the 32 KB image before,
    // must now show bank 0.
    machine.hub().readByte(0x4000, v);
    EXPECT_EQ(v, 0x22);
    machine.hub().readByte(0xF000, v);
    EXPECT_EQ(v, 0x5A);
}

}  // namespace
}  // namespace quarvo
