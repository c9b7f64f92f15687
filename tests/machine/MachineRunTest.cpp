// Machine frame loop with a running processor: cycles per frame, early return at a breakpoint and
// the line budget carried across a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/machine/MachineRig.h"

namespace quarvo {
namespace {

using testing::MachineRig;

// The frame counts below are all in NOPs (4 cycles, PC + 1): make sure one runs as such first, so a
// broken NOP shows here rather than as a confusing count further down.
class MachineRunning : public ::testing::Test {
  protected:
    void SetUp() override {
        MachineRig probe;
        probe.machine->processor().setEventControl(0x03, 0x80);  // stop after one instruction
        probe.go();
        probe.machine->runFrames(1);
        ASSERT_EQ(probe.pc(), 1) << "one NOP must move PC by one";
    }
};

TEST_F(MachineRunning, AFrameSpendsItsCycles) {
    MachineRig rig;
    rig.go();
    ASSERT_EQ(rig.machine->runFrames(1), 262);
    // 262 lines of 250 cycles are 16375 NOPs of 4 cycles, give or take what each run call and
    // the carried overshoot shift.
    const int nops = rig.pc();
    EXPECT_GE(nops, 65500 / 4 - 262);
    EXPECT_LE(nops, 65500 / 4 + 1);
    EXPECT_GT(rig.machine->lineCycleBudget(), 250 - 4);
    EXPECT_LE(rig.machine->lineCycleBudget(), 250);
}

TEST_F(MachineRunning, BreakpointInsideLine100ReturnsEarly) {
    MachineRig rig;
    rig.armExecuteBreakpoints();
    // About 62 NOPs fit a line, so NOP 6270 runs in the middle of line 100.
    rig.breakAt(6270);
    rig.go();
    EXPECT_EQ(rig.machine->runFrames(1), 100);
    EXPECT_TRUE(rig.machine->isStopped());
    EXPECT_EQ(rig.pc(), 6270);
    EXPECT_EQ(rig.currentLine(), 100);
    const std::int32_t left = rig.machine->lineCycleBudget();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 250);

    // Stopped, the machine refuses to run and keeps what is left of the line.
    EXPECT_EQ(rig.machine->runFrames(1), 0);
    EXPECT_EQ(rig.machine->lineCycleBudget(), left);

    // The ports see the same line counter on both counter ports.
    for (std::uint8_t port : {0x7E, 0x7F, 0x40}) {
        std::uint8_t v = 0;
        EXPECT_EQ(rig.machine->hub().readPort(port, v), 1u);
        EXPECT_EQ(v, 100);
    }
}

// Stopping inside a line and going on must not lose or add a line's worth of cycles: a machine
// that stops twice reaches the second breakpoint on the same line as one that stops only there.
TEST_F(MachineRunning, TheInterruptedLineIsContinued) {
    constexpr std::uint16_t kFirst = 3020, kSecond = 21003;  // both mid-line
    MachineRig once, twice;
    for (MachineRig* rig : {&once, &twice}) {
        rig->armExecuteBreakpoints();
        rig->breakAt(kSecond);
        rig->go();
    }
    twice.breakAt(kFirst);

    std::int32_t linesOnce = once.machine->runFrames(2);
    std::int32_t linesTwice = twice.machine->runFrames(2);
    ASSERT_EQ(twice.pc(), kFirst);
    EXPECT_LT(twice.machine->lineCycleBudget(), 200) << "the first stop is well inside its line";
    twice.breakAt(kFirst, false);
    twice.machine->setStopFlag(false);
    linesTwice += twice.machine->runFrames(2);

    ASSERT_EQ(once.pc(), kSecond);
    ASSERT_EQ(twice.pc(), kSecond);
    EXPECT_GT(linesOnce, 262) << "the second breakpoint lies in the second frame";
    EXPECT_EQ(linesTwice, linesOnce);
    EXPECT_EQ(twice.currentLine(), once.currentLine());
    // Each run call starts its count at 1, so a stop may cost the line one cycle at most.
    EXPECT_NEAR(twice.machine->lineCycleBudget(), once.machine->lineCycleBudget(), 1);

    // After going on, whole frames follow.
    twice.breakAt(kSecond, false);
    twice.machine->setStopFlag(false);
    const std::uint16_t line = twice.currentLine();
    EXPECT_EQ(twice.machine->runFrames(1), 262);
    EXPECT_EQ(twice.currentLine(), line);
}

// The processor reaches memory through the hub's page table: code runs from a bank the program
// maps in and from RAM it wrote, and a protection set while the machine is stopped faults at the
// very next access, with the same record, on both profiles.
TEST(MachinePageTable, CodeFollowsTheMapperAndProtectionStopsAtTheAccess) {
    for (MachineProfile profile : {MachineProfile::standard, MachineProfile::hardware}) {
        SCOPED_TRACE(profile == MachineProfile::hardware ? "hardware" : "standard");
        MachineRig rig;
        rig.machine->setProfile(profile);
        rig.machine->reset();
        // Bank 0: LD A,2; LD (0xFFFF),A; JP 0x8000.
        const std::vector<std::uint8_t> start{0x3E, 0x02, 0x32, 0xFF, 0xFF, 0xC3, 0x00, 0x80};
        // Bank 2: LD A,0x77; LD (0xC100),A; LD HL,0xC200; write LD (0xC100),A there; LD A,0x55;
        // JP 0xC200.
        const std::vector<std::uint8_t> banked{0x3E, 0x77, 0x32, 0x00, 0xC1, 0x21, 0x00,
                                               0xC2, 0x36, 0x32, 0x23, 0x36, 0x00, 0x23,
                                               0x36, 0xC1, 0x3E, 0x55, 0xC3, 0x00, 0xC2};
        std::copy(start.begin(), start.end(), rig.image.begin());
        std::copy(banked.begin(), banked.end(), rig.image.begin() + 2 * 16384);
        rig.armExecuteBreakpoints();
        rig.breakAt(0xC200);
        rig.go();
        rig.machine->runFrames(1);
        ASSERT_EQ(rig.pc(), 0xC200);
        const auto& ram = rig.machine->systemRam().contents();
        EXPECT_EQ(ram[0x100], 0x77);
        EXPECT_EQ(ram[0x200], 0x32);

        ASSERT_TRUE(rig.machine->systemRam().writeZxr(SystemRam::kMar, 0x0002));  // write-protect
        rig.breakAt(0xC200, false);
        rig.go();
        rig.machine->runFrames(1);
        EXPECT_EQ(rig.machine->processor().stopCause(), Processor::StopCause::busFault);
        EXPECT_EQ(rig.pc(), 0xC200) << "the faulting store is not completed";
        EXPECT_EQ(rig.machine->hub().lastBusFault().access, BusFaultRecord::Access::memoryWrite);
        EXPECT_EQ(rig.machine->hub().lastBusFault().address, 0xC100);
        EXPECT_EQ(rig.machine->systemRam().exceptionData(), 0x0100);
        EXPECT_EQ(ram[0x100], 0x77) << "a faulting write must not change the RAM";
    }
}

}  // namespace
}  // namespace quarvo
