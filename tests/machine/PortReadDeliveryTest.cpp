// Port reads that deliver nothing, driven through the processor on a whole machine: every IN form
// against the video chip's data port in palette-write mode and against a port that faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/Alu.h"
#include "tests/machine/MachineRig.h"

namespace quarvo {
namespace {

using testing::MachineRig;

enum class Destination { a, b, c, d, e, h, l, memory };

struct InForm {
    const char* name;
    std::vector<std::uint8_t> bytes;  // at address 0 of the image
    Destination destination;
    bool immediatePort;  // IN A,(n): the port is the byte after the opcode, not C
    bool block;          // INI, IND, INIR, INDR
    int step;            // HL step of a block form
};

const std::vector<InForm> kForms = {
    {"IN A,(n)", {0xDB, 0x00}, Destination::a, true, false, 0},
    {"IN B,(C)", {0xED, 0x40}, Destination::b, false, false, 0},
    {"IN C,(C)", {0xED, 0x48}, Destination::c, false, false, 0},
    {"IN D,(C)", {0xED, 0x50}, Destination::d, false, false, 0},
    {"IN E,(C)", {0xED, 0x58}, Destination::e, false, false, 0},
    {"IN H,(C)", {0xED, 0x60}, Destination::h, false, false, 0},
    {"IN L,(C)", {0xED, 0x68}, Destination::l, false, false, 0},
    {"IN A,(C)", {0xED, 0x78}, Destination::a, false, false, 0},
    {"INI", {0xED, 0xA2}, Destination::memory, false, true, +1},
    {"IND", {0xED, 0xAA}, Destination::memory, false, true, -1},
    {"INIR", {0xED, 0xB2}, Destination::memory, false, true, +1},
    {"INDR", {0xED, 0xBA}, Destination::memory, false, true, -1},
};

constexpr std::uint16_t kBuffer = 0xC100;  // (HL) of the block forms
constexpr std::uint8_t kBufferByte = 0x5A;
constexpr std::uint8_t kDataPort = 0xBE, kControlPort = 0xBF, kUndecodedPort = 0x00;

struct Rig : MachineRig {
    explicit Rig(const InForm& form, std::uint8_t port) {
        image[0] = form.bytes[0];
        image[1] = form.immediatePort ? port : form.bytes[1];
        auto& cpu = machine->processor();
        cpu.setPair(Processor::kBC, static_cast<std::uint16_t>(0x0200 | port));
        cpu.setPair(Processor::kDE, 0x9A3C);
        cpu.setPair(Processor::kHL, kBuffer);
        // A's and F's bits make a stale or misplaced byte show: F keeps C and bits 3 and 5.
        cpu.setPair(Processor::kAF, 0x81FF);
        machine->hub().writeByte(kBuffer, kBufferByte);
        go();
    }
    std::uint8_t reg(Processor::Reg8 r) { return machine->processor().reg8(r); }
    std::uint8_t memory(std::uint16_t address) {
        std::uint8_t v = 0;
        machine->hub().readByte(address, v);
        return v;
    }
    std::uint8_t destination(Destination d) {
        switch (d) {
            case Destination::a:
                return reg(Processor::kA);
            case Destination::b:
                return reg(Processor::kB);
            case Destination::c:
                return reg(Processor::kC);
            case Destination::d:
                return reg(Processor::kD);
            case Destination::e:
                return reg(Processor::kE);
            case Destination::h:
                return reg(Processor::kH);
            case Destination::l:
                return reg(Processor::kL);
            case Destination::memory:
                return memory(kBuffer);
        }
        return 0;
    }
};

int runOne(Rig& rig) {
    // run(1) stops after the first instruction; it returns 1 + the T-states charged.
    return rig.machine->processor().run(1) - 1;
}

TEST(PortReadDelivery, PaletteWriteModeLeavesEveryDestinationAsItWas) {
    for (const InForm& form : kForms) {
        SCOPED_TRACE(form.name);
        Rig rig(form, kDataPort);
        // Control bytes 0x00, 0xC0: CRAM write set-up, so a data read delivers nothing.
        ASSERT_EQ(rig.machine->hub().writePort(kControlPort, 0x00), kBusNone);
        ASSERT_EQ(rig.machine->hub().writePort(kControlPort, 0xC0), kBusNone);
        const std::uint8_t before = rig.destination(form.destination);
        const std::uint8_t fBefore = rig.reg(Processor::kF);

        const int tstates = runOne(rig);

        EXPECT_FALSE(rig.machine->isStopped());
        EXPECT_EQ(rig.destination(form.destination), before);
        EXPECT_EQ(rig.machine->processor().pair(Processor::kDE), 0x9A3C);
        if (form.block) {
            // The rest of the instruction goes on: HL stepped, B counted down, flags of B = 1.
            EXPECT_EQ(rig.machine->processor().pair(Processor::kHL),
                      static_cast<std::uint16_t>(kBuffer + form.step));
            EXPECT_EQ(rig.reg(Processor::kB), 0x01);
            EXPECT_EQ(rig.reg(Processor::kF), (fBefore & ~alu::Z) | alu::N);
            EXPECT_EQ(rig.memory(static_cast<std::uint16_t>(kBuffer + form.step)), 0x00);
            // The repeating forms go on while B is not 0, so they stay on themselves.
            const bool repeats = form.bytes[1] >= 0xB0;
            EXPECT_EQ(tstates, repeats ? 21 : 16);
            EXPECT_EQ(rig.machine->processor().pair(Processor::kPC), repeats ? 0 : 2);
            continue;
        } else if (form.immediatePort) {
            EXPECT_EQ(tstates, 11);
            EXPECT_EQ(rig.reg(Processor::kF), fBefore);  // IN A,(n) writes no flags
        } else {
            // The flags come from the value the register kept.
            EXPECT_EQ(tstates, 12);
            const std::uint8_t kept = rig.destination(form.destination);
            EXPECT_EQ(rig.reg(Processor::kF), (fBefore & (alu::C | alu::XY)) | alu::szp(kept));
        }
        EXPECT_EQ(rig.machine->processor().pair(Processor::kPC), 2);
    }
}

TEST(PortReadDelivery, FaultingReadLeavesEveryDestinationAndTheInstruction) {
    struct Cause {
        const char* name;
        std::uint8_t port;
        bool vramBreakpoint;
    };
    const Cause causes[] = {{"port no device decodes", kUndecodedPort, false},
                            {"VRAM read breakpoint", kDataPort, true}};
    for (const Cause& cause : causes) {
        for (const InForm& form : kForms) {
            SCOPED_TRACE(std::string(cause.name) + ": " + form.name);
            Rig rig(form, cause.port);
            if (cause.vramBreakpoint) {
                auto& vdp = rig.machine->videoDisplayProcessor();
                ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMaar, 0x0000));
                ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMadr, 0x40));
            }
            const std::uint8_t before = rig.destination(form.destination);
            const std::uint8_t fBefore = rig.reg(Processor::kF);

            runOne(rig);

            EXPECT_TRUE(rig.machine->isStopped());
            EXPECT_EQ(rig.destination(form.destination), before);
            EXPECT_EQ(rig.reg(Processor::kF), fBefore);
            EXPECT_EQ(rig.reg(Processor::kB), 0x02);
            EXPECT_EQ(rig.machine->processor().pair(Processor::kHL), kBuffer);
            EXPECT_EQ(rig.machine->processor().pair(Processor::kPC), 0);
        }
    }
}

}  // namespace
}  // namespace quarvo
