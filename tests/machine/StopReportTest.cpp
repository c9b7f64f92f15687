// Stop descriptions: bus faults name the access and the device's record, debug events their name
// and data; an earlier event's ECR never explains a later bus fault; the headless session counts
// the frame and the line of the stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "HeadlessSession.h"
#include "machine/StopReport.h"
#include "tests/machine/MachineRig.h"

namespace quarvo {
namespace {

using testing::MachineRig;

struct ProgramRig : MachineRig {
    explicit ProgramRig(std::initializer_list<std::uint8_t> program) {
        std::copy(program.begin(), program.end(), image.begin());
        machine->processor().setEventControl(zxr::cpu::kEventInvalid, 0x80);
        go();
    }
    std::string runOneFrame() {
        const int lines = machine->runFrames(1);
        return describeStop(*machine, 0, lines);
    }
};

struct StopCase {
    const char* name;
    std::vector<std::uint8_t> program;
    std::uint16_t mar;    // system RAM protection
    bool vramWriteBreak;  // VRAM breakpoint on a write of address 0
    const char* expected;
};

const StopCase kStops[] = {
    {"IN A,(0x00)",
     {0xDB, 0x00},
     0,
     false,
     "Processor stopped in frame 0, line 0 at PC=0x0000: bus fault on a read of port 0x00: no "
     "device answers it"},
    {"IN B,(C) with C = 0x3F",
     {0x0E, 0x3F, 0xED, 0x40},
     0,
     false,
     "Processor stopped in frame 0, line 0 at PC=0x0002: bus fault on a read of port 0x3F: no "
     "device answers it"},
    {"LD A,(0xC010) read-protected",
     {0x3A, 0x10, 0xC0},
     0x0004,
     false,
     "Processor stopped in frame 0, line 0 at PC=0x0000: bus fault on a read of 0xC010: system RAM "
     "refused it, read-protected (ECR=0x10 EDR=0x0010)"},
    {"PUSH BC into write-protected RAM",
     {0x31, 0x00, 0xE1, 0xC5},
     0x0002,
     false,
     "Processor stopped in frame 0, line 0 at PC=0x0003: bus fault on a write of 0xE0FE: system "
     "RAM refused it, write-protected (ECR=0x11 EDR=0x00FE)"},
    {"OUT to the data port onto a VRAM breakpoint",
     {0xAF, 0xD3, 0xBF, 0x3E, 0x40, 0xD3, 0xBF, 0xD3, 0xBE},
     0,
     true,
     "Processor stopped in frame 0, line 0 at PC=0x0007: bus fault on a write of port 0xBE: video "
     "display processor VRAM breakpoint at 0x0000 (ECR=0x12 EDR=0x0000)"},
    {"IM 0 is invalid",
     {0x00, 0xED, 0x46},
     0,
     false,
     "Processor stopped in frame 0, line 0 at PC=0x0001: debug event 0x01, invalid opcode, data "
     "0x0001"},
};

TEST(StopReport, NamesTheAccessOrTheEvent) {
    for (const StopCase& c : kStops) {
        SCOPED_TRACE(c.name);
        MachineRig rig;
        std::copy(c.program.begin(), c.program.end(), rig.image.begin());
        rig.machine->processor().setEventControl(zxr::cpu::kEventInvalid, 0x80);
        ASSERT_TRUE(rig.machine->systemRam().writeZxr(zxr::ram::kMar, c.mar));
        if (c.vramWriteBreak) {
            auto& vdp = rig.machine->videoDisplayProcessor();
            ASSERT_TRUE(vdp.writeZxr(zxr::vdp::kMaar, 0));
            ASSERT_TRUE(vdp.writeZxr(zxr::vdp::kMadr, 0x20));
        }
        rig.go();
        const int lines = rig.machine->runFrames(1);
        ASSERT_TRUE(rig.machine->isStopped());
        EXPECT_EQ(describeStop(*rig.machine, 0, lines), c.expected);
    }
}

TEST(StopReport, ABusFaultAfterAnEventIsNotExplainedByTheEvent) {
    // Invalid opcode at 0, then, with PC moved on by the user, a read of port 0x00 at 2.
    ProgramRig rig({0xED, 0x46, 0xDB, 0x00});
    rig.machine->runFrames(1);
    ASSERT_NE(describeStopCause(*rig.machine).find("invalid opcode"), std::string::npos);
    rig.machine->processor().setPair(Processor::kPC, 2);
    rig.go();
    rig.machine->runFrames(1);
    EXPECT_EQ(describeStopCause(*rig.machine),
              "bus fault on a read of port 0x00: no device answers it");
    // ECR and EDR still hold the event, as the processor's registers should.
    EXPECT_EQ(rig.machine->processor().exceptionCause() & 0xFF, zxr::cpu::kEventInvalid);
}

TEST(StopReport, RequestedStopsAndAViewReadChangeNothing) {
    ProgramRig rig({0xDB, 0x00});
    EXPECT_EQ(describeStopCause(*rig.machine), "running");
    rig.machine->setStopFlag(true);
    EXPECT_EQ(describeStopCause(*rig.machine), "stop requested");
    rig.go();
    rig.machine->runFrames(1);
    const std::string fault = describeStopCause(*rig.machine);
    // A later suspend request and a memory view's read of protected RAM keep the cause.
    rig.machine->setStopFlag(true);
    ASSERT_TRUE(rig.machine->systemRam().writeZxr(zxr::ram::kMar, 0x0004));
    std::uint8_t buffer[16];
    rig.machine->hub().readBlock(buffer, 0xC000, 16);
    EXPECT_EQ(describeStopCause(*rig.machine), fault);
    // Reading the report leaves the processor's access record alone.
    std::uint16_t status = 0, control = 0, data = 0;
    rig.machine->processor().readZxr(zxr::kAvr, data);
    describeStop(*rig.machine, 0, 0);
    rig.machine->processor().fetchLastAccess(status, control, data);
    EXPECT_EQ(control, (zxr::kReadKind << 8) | zxr::kAvr);
}

TEST(StopReport, EveryEventCodeHasAName) {
    for (const std::uint8_t code :
         {0x01, 0x02, 0x03, 0x04, 0x0B, 0x0C, 0x0D, 0x0F, 0x16, 0xFE, 0xFF}) {
        EXPECT_STRNE(debugEventName(code), "unknown event") << int(code);
    }
    EXPECT_STREQ(debugEventName(0x05), "unknown event");
}

// 20000 NOPs take 80000 cycles: past frame 0 and some 59 lines into frame 1 (each line's run call
// counts from 1, so a line holds 249 cycles of NOPs). The line is the video chip's line counter.
TEST(StopReport, HeadlessSessionCountsTheFrameAndLineOfTheStop) {
    std::vector<std::uint8_t> file(3 * 16384, 0x00);
    file[20000] = 0xDB;
    file[20001] = 0x00;
    HeadlessSession session;
    ASSERT_EQ(session.openFileBytes(file), "");
    EXPECT_FALSE(session.headerSkipped());
    EXPECT_FALSE(session.run(5, {}));
    EXPECT_EQ(session.framesRun(), 1);
    std::uint16_t csr = 0;
    ASSERT_TRUE(session.machine().videoDisplayProcessor().readZxr(zxr::vdp::kCsr, csr));
    EXPECT_EQ(session.stopLine(), csr);
    EXPECT_EQ(session.stopLine(), 59);
    EXPECT_EQ(session.stopReason(),
              "Processor stopped in frame 1, line 59 at PC=0x4E20: bus fault on a read of port "
              "0x00: no device answers it");
}

TEST(StopReport, HeadlessSessionSaysWhenItSkippedAHeader) {
    HeadlessSession session;
    ASSERT_EQ(session.openFileBytes(std::vector<std::uint8_t>(16384 + 512, 0x00)), "");
    EXPECT_TRUE(session.headerSkipped());
    ASSERT_EQ(session.openFileBytes(std::vector<std::uint8_t>(16384, 0x00)), "");
    EXPECT_FALSE(session.headerSkipped());
}

}  // namespace
}  // namespace quarvo
