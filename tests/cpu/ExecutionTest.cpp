// Instruction execution as tables of (bytes, registers before, registers after, T-states), and the invalid codes.
#include <gtest/gtest.h>

#include <vector>

#include "CpuRig.h"

namespace quarvo::test {
namespace {

struct Reg {
    std::uint8_t index;
    std::uint16_t value;
};
struct Mem {
    std::uint16_t address;
    std::uint8_t value;
};
struct ExecCase {
    const char* name;
    std::uint16_t at;
    std::vector<std::uint8_t> bytes;
    std::vector<Reg> before;
    std::vector<Mem> memoryBefore;
    std::vector<Reg> after;  // PC is checked through this list; R is checked as R + T unless listed
    std::vector<Mem> memoryAfter;
    int tstates;
};

const ExecCase kCases[] = {
    {"INC (HL) with 0x7F: S H P/V set, C kept, bits 3 and 5 cleared", 0x0100, {0x34},
     {{kHL, 0xC000}, {kAF, 0x0029}}, {{0xC000, 0x7F}},
     {{kPC, 0x0101}, {kAF, 0x0095}, {kHL, 0xC000}}, {{0xC000, 0x80}}, 11},
    {"LD R,A leaves A+9", 0x0100, {0xED, 0x4F}, {{kAF, 0x1000}, {kIR, 0x7700}}, {},
     {{kPC, 0x0102}, {kIR, 0x7719}, {kAF, 0x1000}}, {}, 9},
    {"LD A,R reads R before its own completion", 0x0100, {0xED, 0x5F}, {{kAF, 0x0029}, {kIR, 0x0080}}, {},
     {{kPC, 0x0102}, {kAF, 0x80A9}, {kIR, 0x0089}}, {}, 9},
    {"XOR A", 0x0100, {0xAF}, {{kAF, 0x5AFF}}, {}, {{kAF, 0x0044}}, {}, 4},
    {"SCF keeps S Z P/V and bits 3 and 5", 0x0100, {0x37}, {{kAF, 0x00FE}}, {}, {{kAF, 0x00ED}}, {}, 4},
    {"CCF copies C into H", 0x0100, {0x3F}, {{kAF, 0x0029}}, {}, {{kAF, 0x0038}}, {}, 4},
    {"NEG 0x80", 0x0100, {0xED, 0x44}, {{kAF, 0x8000}}, {}, {{kAF, 0x8087}, {kPC, 0x0102}}, {}, 8},
    {"NEG 0xFF", 0x0100, {0xED, 0x44}, {{kAF, 0xFF00}}, {}, {{kAF, 0x0113}}, {}, 8},
    {"SBC HL,DE", 0x0100, {0xED, 0x52}, {{kHL, 0xFFFF}, {kDE, 0x0001}, {kAF, 0x0028}}, {},
     {{kHL, 0xFFFE}, {kAF, 0x0082}}, {}, 15},
    {"ADC HL,BC overflows into zero", 0x0100, {0xED, 0x4A}, {{kHL, 0xFFFF}, {kBC, 0x0000}, {kAF, 0x0001}}, {},
     {{kHL, 0x0000}, {kAF, 0x0051}}, {}, 15},
    {"JR to itself", 0x2000, {0x18, 0xFE}, {}, {},
     {{kPC, 0x2000}, {kLBSR, 0x2000}, {kLBDR, 0x2000}}, {}, 12},
    {"JR NZ not taken keeps the branch record", 0x2000, {0x20, 0x10}, {{kAF, 0x0040}}, {},
     {{kPC, 0x2002}, {kLBSR, 0x0000}, {kLBDR, 0x0000}}, {}, 7},
    {"DJNZ taken", 0x2000, {0x10, 0x05}, {{kBC, 0x0200}}, {},
     {{kPC, 0x2007}, {kBC, 0x0100}, {kLBSR, 0x2000}, {kLBDR, 0x2007}}, {}, 13},
    {"CALL with SP 0 wraps", 0x0100, {0xCD, 0x34, 0x12}, {{kSP, 0x0000}}, {},
     {{kPC, 0x1234}, {kSP, 0xFFFE}, {kLBSR, 0x0100}, {kLBDR, 0x1234}}, {{0xFFFE, 0x03}, {0xFFFF, 0x01}}, 17},
    {"CALL NZ not taken", 0x0100, {0xC4, 0x34, 0x12}, {{kSP, 0xD000}, {kAF, 0x0040}}, {},
     {{kPC, 0x0103}, {kSP, 0xD000}, {kLBSR, 0}}, {}, 10},
    {"RET Z taken", 0x0100, {0xC8}, {{kSP, 0xD000}, {kAF, 0x0040}}, {{0xD000, 0x78}, {0xD001, 0x56}},
     {{kPC, 0x5678}, {kSP, 0xD002}, {kLBSR, 0x0100}, {kLBDR, 0x5678}}, {}, 11},
    {"RST 38 is not a recorded branch", 0x0200, {0xFF}, {{kSP, 0xD000}}, {},
     {{kPC, 0x0038}, {kSP, 0xCFFE}, {kLBSR, 0}, {kLBDR, 0}}, {{0xCFFE, 0x01}, {0xCFFF, 0x02}}, 11},
    {"JP (IY)", 0x3000, {0xFD, 0xE9}, {{kIY, 0x4000}}, {},
     {{kPC, 0x4000}, {kLBSR, 0x3000}, {kLBDR, 0x4000}}, {}, 8},
    {"JP (HL)", 0x3000, {0xE9}, {{kHL, 0x4321}}, {}, {{kPC, 0x4321}, {kLBSR, 0x3000}, {kLBDR, 0x4321}}, {}, 4},
    {"DD 24 INC IXH executes when event 0x02 is not armed", 0x0100, {0xDD, 0x24}, {{kIX, 0x7F12}, {kAF, 0x0001}}, {},
     {{kPC, 0x0102}, {kIX, 0x8012}, {kAF, 0x0095}}, {}, 8},
    {"FD 2E LD IYL,n", 0x0100, {0xFD, 0x2E, 0x5A}, {{kIY, 0x1234}}, {}, {{kPC, 0x0103}, {kIY, 0x125A}}, {}, 11},
    {"DD 65 LD IXH,IXL", 0x0100, {0xDD, 0x65}, {{kIX, 0x1234}}, {}, {{kIX, 0x3434}}, {}, 8},
    {"DD CB 05 06 RLC (IX+5)", 0x0100, {0xDD, 0xCB, 0x05, 0x06}, {{kIX, 0xC000}}, {{0xC005, 0x81}},
     {{kPC, 0x0104}, {kAF, 0x0005}}, {{0xC005, 0x03}}, 23},
    {"FD CB FF 7E BIT 7,(IY-1) keeps S and P/V", 0x0100, {0xFD, 0xCB, 0xFF, 0x7E}, {{kIY, 0xC001}, {kAF, 0x00AD}},
     {{0xC000, 0x00}}, {{kPC, 0x0104}, {kAF, 0x00FD}}, {}, 20},
    {"LD (IX-2),n", 0x0100, {0xDD, 0x36, 0xFE, 0x99}, {{kIX, 0xC002}}, {}, {{kPC, 0x0104}}, {{0xC000, 0x99}}, 19},
    {"EX (SP),IX", 0x0100, {0xDD, 0xE3}, {{kSP, 0xD000}, {kIX, 0x1234}}, {{0xD000, 0x78}, {0xD001, 0x56}},
     {{kIX, 0x5678}}, {{0xD000, 0x34}, {0xD001, 0x12}}, 23},
    {"CPIR finds A at the first byte", 0x0100, {0xED, 0xB1}, {{kHL, 0xC000}, {kBC, 0x0005}, {kAF, 0x4200}},
     {{0xC000, 0x42}}, {{kPC, 0x0102}, {kHL, 0xC001}, {kBC, 0x0004}, {kAF, 0x4246}}, {}, 16},
    {"INIR with B = 1 ends: Z N, C kept, the rest clear", 0x0100, {0xED, 0xB2}, {{kBC, 0x0110}, {kHL, 0xC000}, {kAF, 0x00FF}},
     {}, {{kPC, 0x0102}, {kBC, 0x0010}, {kHL, 0xC001}, {kAF, 0x0043}}, {{0xC000, 0xFF}}, 16},
    {"INI with B = 2: Z cleared, N set, the rest kept", 0x0100, {0xED, 0xA2}, {{kBC, 0x0210}, {kHL, 0xC000}, {kAF, 0x00FF}},
     {}, {{kPC, 0x0102}, {kBC, 0x0110}, {kHL, 0xC001}, {kAF, 0x00BF}}, {{0xC000, 0xFF}}, 16},
    {"OTDR repeating stays on itself", 0x0100, {0xED, 0xBB}, {{kBC, 0x0310}, {kHL, 0xC000}, {kAF, 0x0000}},
     {}, {{kPC, 0x0100}, {kBC, 0x0210}, {kHL, 0xBFFF}, {kAF, 0x0002}}, {}, 21},
    {"LDD", 0x0100, {0xED, 0xA8}, {{kHL, 0xC000}, {kDE, 0xD000}, {kBC, 0x0001}, {kAF, 0x00FF}}, {{0xC000, 0x5A}},
     {{kHL, 0xBFFF}, {kDE, 0xCFFF}, {kBC, 0x0000}, {kAF, 0x00E9}}, {{0xD000, 0x5A}}, 16},
    {"RLD", 0x0100, {0xED, 0x6F}, {{kHL, 0xC000}, {kAF, 0x1229}}, {{0xC000, 0x34}},
     {{kAF, 0x1329}}, {{0xC000, 0x42}}, 18},
    {"DAA after 0x15 + 0x27", 0x0100, {0x27}, {{kAF, 0x3C00}}, {}, {{kAF, 0x4214}}, {}, 4},
    {"LD (HL),n", 0x0100, {0x36, 0x77}, {{kHL, 0xC123}}, {}, {{kPC, 0x0102}}, {{0xC123, 0x77}}, 10},
    {"POP AF loads F whole", 0x0100, {0xF1}, {{kSP, 0xD000}}, {{0xD000, 0xFF}, {0xD001, 0x12}},
     {{kAF, 0x12FF}, {kSP, 0xD002}}, {}, 10},
    {"EXX", 0x0100, {0xD9}, {{kBC, 0x1111}, {0xF8, 0x2222}}, {}, {{kBC, 0x2222}, {0xF8, 0x1111}}, {}, 4},
    {"LD (nn),SP", 0x0100, {0xED, 0x73, 0x00, 0xC0}, {{kSP, 0xABCD}}, {}, {{kPC, 0x0104}}, {{0xC000, 0xCD}, {0xC001, 0xAB}}, 20},
};

TEST(Execution, TableOfInstructions) {
    for (const ExecCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto rig = CpuRig::make();
        rig->set(kPC, c.at);
        for (const Reg& r : c.before) rig->set(r.index, r.value);
        for (const Mem& m : c.memoryBefore) rig->bus.memory[m.address] = m.value;
        std::uint16_t address = c.at;
        for (std::uint8_t b : c.bytes) rig->bus.memory[address++] = b;
        const std::uint8_t rBefore = static_cast<std::uint8_t>(rig->get(kIR));

        EXPECT_EQ(rig->step(), c.tstates);
        EXPECT_FALSE(rig->cpu.isStopped());
        bool checksR = false;
        for (const Reg& r : c.after) {
            EXPECT_EQ(rig->get(r.index), r.value) << "register index " << std::hex << int(r.index);
            checksR = checksR || r.index == kIR;
        }
        if (!checksR) {
            EXPECT_EQ(rig->cpu.reg8(FlatProcessor::kR), static_cast<std::uint8_t>(rBefore + c.tstates));
        }
        for (const Mem& m : c.memoryAfter)
            EXPECT_EQ(rig->bus.memory[m.address], m.value) << "address " << std::hex << m.address;
        // The one-shot bit is cleared by every completion.
        EXPECT_EQ(rig->get(kDSR) & 0x0100, 0);
    }
}

// Codes that are not executed: event 0x01 at the first prefix, nothing changed, nothing charged.
TEST(Execution, InvalidCodesChangeNothing) {
    const std::vector<std::vector<std::uint8_t>> codes = {
        {0xCB, 0x30}, {0xCB, 0x37}, {0xDD, 0x84}, {0xDD, 0x00}, {0xDD, 0xDD, 0x21}, {0xFD, 0xED, 0x44},
        {0xDD, 0x76}, {0xED, 0x46}, {0xED, 0x5E}, {0xED, 0x70}, {0xED, 0x71}, {0xED, 0xD3}, {0xED, 0xDB},
        {0xED, 0x4C}, {0xED, 0x55}, {0xED, 0x00}, {0xDD, 0xCB, 0x05, 0x00}, {0xDD, 0xCB, 0x05, 0x36},
        {0xFD, 0xCB, 0x05, 0x40}, {0xFD, 0xCB, 0x05, 0xC7},
    };
    for (const auto& code : codes) {
        SCOPED_TRACE(testing::PrintToString(code));
        auto rig = CpuRig::make();
        rig->set(kPC, 0x0400);
        rig->set(kHL, 0xC000);
        rig->set(kIX, 0xC000);
        rig->set(kIY, 0xC000);
        rig->set(kAF, 0x8055);
        rig->set(kIR, 0x1234);
        std::uint16_t address = 0x0400;
        for (std::uint8_t b : code) rig->bus.memory[address++] = b;
        const auto memory = rig->bus.memory;
        std::uint16_t before[13];
        for (int k = 0; k < 13; ++k) before[k] = rig->get(static_cast<std::uint8_t>(0xF0 + k));

        EXPECT_EQ(rig->cpu.run(100), 1);
        EXPECT_TRUE(rig->cpu.isStopped());
        EXPECT_EQ(rig->get(kECR), 0x01);
        EXPECT_EQ(rig->get(kEDR), 0x0400);
        for (int k = 0; k < 13; ++k) EXPECT_EQ(rig->get(static_cast<std::uint8_t>(0xF0 + k)), before[k]);
        EXPECT_TRUE(rig->bus.memory == memory);
    }
}

TEST(Execution, LdirRunsOneIterationPerExecution) {
    auto rig = CpuRig::make();
    rig->load(0x0100, {0xED, 0xB0});
    rig->load(0xC000, {1, 2, 3});
    rig->set(kPC, 0x0100);
    rig->set(kHL, 0xC000);
    rig->set(kDE, 0xD000);
    rig->set(kBC, 3);
    rig->set(kAF, 0x0004);
    const int expected[] = {21, 21, 16};
    const std::uint16_t pcAfter[] = {0x0100, 0x0100, 0x0102};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rig->step(), expected[k]);
        EXPECT_EQ(rig->get(kPC), pcAfter[k]);
    }
    EXPECT_EQ(rig->get(kBC), 0);
    EXPECT_EQ(rig->get(kAF) & 0x04, 0);
    EXPECT_EQ(rig->bus.memory[0xD002], 3);
}

TEST(Execution, PortsUseTheLowByteOnlyAndUndecodedReadsFault) {
    auto rig = CpuRig::make();
    rig->bus.portInput[0x7E] = 0x5A;
    rig->bus.portInput[0x12] = 0xA5;
    rig->load(0x0100, {0xED, 0x78, 0xD3, 0x3E, 0xDB, 0x3E});
    rig->set(kPC, 0x0100);
    rig->set(kBC, 0x127E);
    rig->set(kAF, 0x1200 | 0x29);
    EXPECT_EQ(rig->step(), 12);  // IN A,(C): C alone is the port
    EXPECT_EQ(rig->get(kAF), 0x5A2D);
    rig->bus.portDecoded[0x3E] = false;
    EXPECT_EQ(rig->step(), 11);  // OUT (0x3E),A to a port nobody decodes completes
    EXPECT_EQ(rig->get(kPC), 0x0104);
    EXPECT_EQ(rig->cpu.run(100), 1);  // IN A,(0x3E) faults: stop, no event code, A kept
    EXPECT_TRUE(rig->cpu.isStopped());
    EXPECT_EQ(rig->get(kAF) >> 8, 0x5A);
    EXPECT_EQ(rig->get(kPC), 0x0104);
    EXPECT_EQ(rig->get(kECR), 0);
}

TEST(Execution, FlagBits3And5LoadedIntoFStayUntilFIsRewritten) {
    auto rig = CpuRig::make();
    rig->load(0x0000, {0x00, 0x3E, 0x05, 0x37, 0x3C});  // NOP; LD A,5; SCF; INC A
    rig->set(kAF, 0x0028);
    rig->step();
    EXPECT_EQ(rig->get(kAF), 0x0028);
    rig->step();
    EXPECT_EQ(rig->get(kAF), 0x0528);
    rig->step();
    EXPECT_EQ(rig->get(kAF), 0x0529);
    rig->step();
    EXPECT_EQ(rig->get(kAF), 0x0601);
}

TEST(Execution, RetnRestoresIff1AndRetiLeavesBoth) {
    struct Case {
        std::uint8_t op;
        std::uint16_t isrBefore, isrAfter;
    };
    const Case cases[] = {
        {0x45, 0x0013, 0x0033},  // RETN, IFF2 set, IFF1 clear: IFF1 set
        {0x45, 0x0023, 0x0003},  // RETN, IFF2 clear: IFF1 cleared
        {0x4D, 0x0013, 0x0013},  // RETI keeps both
        {0x4D, 0x0023, 0x0023},
    };
    for (const Case& c : cases) {
        auto rig = CpuRig::make();
        rig->load(0x0100, {0xED, c.op});
        rig->load(0xD000, {0x34, 0x12});
        rig->set(kPC, 0x0100);
        rig->set(kSP, 0xD000);
        rig->cpu.setInterruptStatus(c.isrBefore);
        EXPECT_EQ(rig->step(), 14);
        EXPECT_EQ(rig->get(kISR), c.isrAfter) << "op " << int(c.op);
        EXPECT_EQ(rig->get(kPC), 0x1234);
        EXPECT_EQ(rig->get(kSP), 0xD002);
        EXPECT_EQ(rig->get(kLBSR), 0x0100);
        EXPECT_EQ(rig->get(kLBDR), 0x1234);
    }
}

TEST(Execution, HaltStaysOnItselfAndSetsDsrBit7) {
    auto rig = CpuRig::make();
    rig->load(0x1000, {0x76});
    rig->set(kPC, 0x1000);
    EXPECT_EQ(rig->cpu.run(10), 13);  // three executions of 4 T-states reach the budget
    EXPECT_EQ(rig->get(kPC), 0x1000);
    EXPECT_NE(rig->get(kDSR) & 0x0080, 0);
    EXPECT_FALSE(rig->cpu.isStopped());

    rig->arm(0x04, 0x80);
    EXPECT_EQ(rig->cpu.run(10), 1);
    EXPECT_TRUE(rig->cpu.isStopped());
    EXPECT_EQ(rig->get(kECR), 0x04);
    EXPECT_EQ(rig->get(kEDR), 0x1000);
}

}  // namespace
}  // namespace quarvo::test
