// Processor state: construction, self-test, reset, access by index, the extension-register map and events.
#include <gtest/gtest.h>

#include <memory>

#include "cpu/FlatProcessor.h"

namespace quarvo {
namespace {

// Checks the processor's visible state without executing a program: what construction, self-test
// and reset leave behind, and how registers, attributes and events answer from outside. The
// fixture attaches the hub, passes the self-test and then resets, so its tests begin stopped with
// known values, while the construction and self-test cases build their own machine to see the
// earlier stages. Accesses through the indexed map also rewrite a last-access record, so the order
// of reads matters when that record is examined. The bus is declared before the processor and so
// outlives it on destruction.
struct Machine {
    FlatBus bus;
    FlatProcessor cpu;
};

// A refused read leaves its argument alone, so 0xDEAD comes back as an obvious wrong value. EXPECT
// is used because gtest's ASSERT macros need a function returning void. The read replaces the
// last-access record, so call record() first when an earlier access is to be examined.
std::uint16_t zxr(FlatProcessor& cpu, std::uint8_t index) {
    std::uint16_t v = 0xDEAD;
    EXPECT_TRUE(cpu.readZxr(index, v)) << "index " << int(index);
    return v;
}

struct Record {
    std::uint16_t status, control, data;
};
// Fetching is itself recorded: afterwards the control register at 0x0E reads 0x0F00. A second call
// therefore does not return the same access again.
Record record(FlatProcessor& cpu) {
    Record r{};
    EXPECT_TRUE(cpu.fetchLastAccess(r.status, r.control, r.data));
    return r;
}

class ProcessorState : public ::testing::Test {
protected:
    // The order is part of the setup: reset clears the register values the self-test leaves in the
    // pairs and sets the stop bit, so a test that needs a running processor must release the flag
    // itself.
    void SetUp() override {
        m = std::make_unique<Machine>();
        ASSERT_TRUE(m->cpu.attachHub(&m->bus));
        ASSERT_TRUE(m->cpu.powerOnSelfTest(0x0090));
        m->cpu.reset();
    }
    FlatProcessor& cpu() { return m->cpu; }
    std::unique_ptr<Machine> m;
};

// Neither self-test nor reset is run here, so these are the values given by construction alone.
TEST(ProcessorConstruction, ExtensionRegistersStartAllOnesExceptEmvrEcrEdr) {
    auto m = std::make_unique<Machine>();
    for (std::uint8_t index : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12,
                               0x14, 0x15, 0x18, 0x1E, 0x1F, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41}) {
        // Each read rewrites the record, so read the record registers first in this order.
        if (index == 0x0D || index == 0x0E || index == 0x0F) continue;
        EXPECT_EQ(zxr(m->cpu, index), 0xFFFF) << "index " << int(index);
    }
    // The reads above have already overwritten the first machine's record, so an untouched one is
    // needed. Index 0x0D must be its first read, because that read returns the record from before
    // itself.
    auto fresh = std::make_unique<Machine>();
    EXPECT_EQ(zxr(fresh->cpu, 0x0D), 0xFFFF);
    EXPECT_EQ(zxr(fresh->cpu, 0x06), 0);
    EXPECT_EQ(zxr(fresh->cpu, 0x08), 0);
    EXPECT_EQ(zxr(fresh->cpu, 0x09), 0);
    for (std::uint8_t index = 0xF0; index <= 0xFC; ++index) EXPECT_EQ(zxr(fresh->cpu, index), 0);
    EXPECT_EQ(fresh->cpu.executeCheckMask.load(), 0u);
    EXPECT_EQ(fresh->cpu.registerCheckMask.load(), 0u);
    EXPECT_FALSE(fresh->cpu.attachHub(nullptr));
}

// No reset follows the self-test, so its register values are still visible: pair 0xF0 holds
// 0x0304, and kB must be its high byte, 0x03.
TEST(ProcessorSelfTest, PassesWithHubAndOverlaysTheHalves) {
    auto m = std::make_unique<Machine>();
    m->cpu.attachHub(&m->bus);
    EXPECT_TRUE(m->cpu.powerOnSelfTest(0x0090));
    EXPECT_EQ(zxr(m->cpu, 0x00), 0);
    EXPECT_EQ(zxr(m->cpu, 0x01), 0);
    EXPECT_EQ(zxr(m->cpu, 0x02), 0);
    EXPECT_EQ(zxr(m->cpu, 0xF0), 0x0304);
    EXPECT_EQ(m->cpu.reg8(FlatProcessor::kB), 0x03);
}

// The failure code 0x1000 is not cleared by reset, which adds the stop bit to it: 0x1000 | 0x0001
// = 0x1001.
TEST(ProcessorSelfTest, WithoutHubFailsAndTheCodeSurvivesReset) {
    auto m = std::make_unique<Machine>();
    EXPECT_FALSE(m->cpu.powerOnSelfTest(0x0090));
    EXPECT_EQ(zxr(m->cpu, 0x02), 0x1000);
    m->cpu.reset();
    EXPECT_EQ(zxr(m->cpu, 0x02), 0x1001);
    EXPECT_TRUE(m->cpu.isStopped());
}

// The argument differs from the usual 0x0090 by 0x0800. That bit alone remains at index 0x01, and
// reset merges it with the stop bit at index 0x02, giving 0x0801.
TEST(ProcessorSelfTest, MonitorBitIsKeptInPocrAndCopiedToDsrAtReset) {
    auto m = std::make_unique<Machine>();
    m->cpu.attachHub(&m->bus);
    EXPECT_TRUE(m->cpu.powerOnSelfTest(0x0890));
    EXPECT_EQ(zxr(m->cpu, 0x01), 0x0800);
    m->cpu.reset();
    EXPECT_EQ(zxr(m->cpu, 0x02), 0x0801);
}

// The fill pattern gives the pairs distinct nonzero values, 0x1111 for 0xF0 up to 0xCCCC for 0xFB,
// so a pair that reset missed would show. The last loop ends before 0xFC because that pair must
// survive.
TEST_F(ProcessorState, ResetClearsPairsAndKeepsIR) {
    for (std::uint8_t index = 0xF0; index <= 0xFC; ++index)
        ASSERT_TRUE(cpu().writeZxr(index, static_cast<std::uint16_t>(0x1111 * (index - 0xEF))));
    cpu().writeZxr(0xFC, 0x3F80);
    cpu().writeZxr(0x06, 0x1234);
    cpu().reset();
    for (std::uint8_t index = 0xF0; index < 0xFC; ++index) EXPECT_EQ(zxr(cpu(), index), 0) << int(index);
    EXPECT_EQ(zxr(cpu(), 0xFC), 0x3F80);
    EXPECT_EQ(zxr(cpu(), 0x18), 0x0003);
    EXPECT_EQ(zxr(cpu(), 0x12), 0x0003);
    // Reset leaves all three change flags set: 0x0001 for registers, 0x0100 for memory attributes
    // and 0x1000 for port attributes. Tests that look for one flag write 0 here first.
    EXPECT_EQ(zxr(cpu(), 0x03), 0x1101);
    EXPECT_EQ(zxr(cpu(), 0x02), 0x0001);
    EXPECT_EQ(zxr(cpu(), 0x06), 0);
    EXPECT_TRUE(cpu().isStopped());
}

// The control word is 0x0200 plus the index for a read. A refused read gives status 2, leaves the
// caller's variable unchanged and records the value that variable held, here 0x5A5A.
TEST_F(ProcessorState, ReadByIndexKeepsTheRecordOfTheAccess) {
    EXPECT_EQ(zxr(cpu(), 0xF3), 0x0000);
    Record r = record(cpu());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.control, 0x02F3);
    EXPECT_EQ(r.data, 0);

    std::uint16_t value = 0x5A5A;
    EXPECT_FALSE(cpu().readZxr(0xFD, value));
    EXPECT_EQ(value, 0x5A5A);
    r = record(cpu());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.control, 0x02FD);
    EXPECT_EQ(r.data, 0x5A5A);
}

// Clearing index 0x03 first removes the flags set by reset, so the 0x0001 seen later can come only
// from the register write. Writes are recorded as 0x0300 plus the index.
TEST_F(ProcessorState, WriteByIndexSetsTheRegisterAndTheChangeFlag) {
    cpu().writeZxr(0x03, 0);
    EXPECT_TRUE(cpu().writeZxr(0xF4, 0x1234));
    EXPECT_EQ(cpu().pair(FlatProcessor::kPC), 0x1234);
    Record r = record(cpu());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.control, 0x03F4);
    EXPECT_EQ(r.data, 0x1234);
    EXPECT_EQ(zxr(cpu(), 0x03), 0x0001);

    EXPECT_TRUE(cpu().writeZxr(0xFC, 0x3F80));
    EXPECT_EQ(cpu().reg8(FlatProcessor::kI), 0x3F);
    EXPECT_EQ(cpu().reg8(FlatProcessor::kR), 0x80);
    EXPECT_TRUE(cpu().writeZxr(0xF3, 0x0028));
    EXPECT_EQ(cpu().reg8(FlatProcessor::kF), 0x28);

    EXPECT_FALSE(cpu().writeZxr(0xFD, 1));
    EXPECT_EQ(record(cpu()).status, 3);
}

// Reset leaves 0x0003. The line adds 0x0040, but with IFF1 clear nothing becomes pending and the
// call returns false. An NMI request adds 0x0004 for the request and 0x0008 for pending, giving
// 0x000F.
TEST_F(ProcessorState, InterruptInputs) {
    EXPECT_FALSE(cpu().setInterruptLine(true));
    EXPECT_EQ(zxr(cpu(), 0x18), 0x0043);
    EXPECT_FALSE(cpu().setInterruptLine(false));
    EXPECT_EQ(zxr(cpu(), 0x18), 0x0003);
    EXPECT_TRUE(cpu().requestNmi());
    EXPECT_EQ(zxr(cpu(), 0x18), 0x000F);

    // Without ISR bit 1 the request is noted but does not become pending.
    cpu().setInterruptStatus(0x0001);
    EXPECT_TRUE(cpu().requestNmi());
    EXPECT_EQ(zxr(cpu(), 0x18), 0x0005);
    // With IFF1 set an asserted line becomes pending at once.
    cpu().setInterruptStatus(0x0033);
    EXPECT_TRUE(cpu().setInterruptLine(true));
    EXPECT_EQ(zxr(cpu(), 0x18), 0x00F3);
}

// The atomic flag and bit 0 at index 0x02 must change together, since a stop can be observed
// through either one. A stopped processor returns 0 from run.
TEST_F(ProcessorState, StopFlagFollowsSetStopFlag) {
    EXPECT_TRUE(cpu().isStopped());
    cpu().setStopFlag(false);
    EXPECT_FALSE(cpu().isStopped());
    EXPECT_FALSE(cpu().stopFlag.load());
    EXPECT_EQ(zxr(cpu(), 0x02) & 1, 0);
    cpu().setStopFlag(true);
    EXPECT_TRUE(cpu().isStopped());
    EXPECT_TRUE(cpu().stopFlag.load());
    EXPECT_EQ(cpu().run(250), 0);
}

// raiseEvent returns true when the event stops the processor: control byte 0x01 arms without
// stopping, 0x80 stops.
TEST_F(ProcessorState, FirstEventOfAStopWinsAndBusFaultKeepsIt) {
    cpu().setStopFlag(false);
    EXPECT_FALSE(cpu().raiseEvent(0x0F, 0x1234));  // not armed
    EXPECT_FALSE(cpu().isStopped());
    cpu().setEventControl(0x0F, 0x01);               // armed, does not stop
    EXPECT_FALSE(cpu().raiseEvent(0x0F, 0x1234));
    cpu().setEventControl(0x0F, 0x80);
    // Event 0x01 is armed as well, so its refusal below is due to the existing stop and not to
    // being disarmed.
    cpu().setEventControl(0x01, 0x80);
    EXPECT_TRUE(cpu().raiseEvent(0x0F, 0x1234));
    EXPECT_TRUE(cpu().isStopped());
    EXPECT_FALSE(cpu().raiseEvent(0x01, 0x4321));
    EXPECT_EQ(zxr(cpu(), 0x08), 0x0F);
    EXPECT_EQ(zxr(cpu(), 0x09), 0x1234);

    cpu().setStopFlag(false);
    // A bus fault stops the processor without writing an event code or data, so 0x0F and 0x1234
    // remain from the previous stop.
    cpu().busFault();
    EXPECT_TRUE(cpu().isStopped());
    EXPECT_TRUE(cpu().stopFlag.load());
    EXPECT_EQ(zxr(cpu(), 0x08), 0x0F);
    EXPECT_EQ(zxr(cpu(), 0x09), 0x1234);
}

// The masks repeat an attribute bit for the bytes an access covers: 0x04 for one byte, 0x0404 for
// two, and 0x01010101 for the four bytes of an execute check. The two register events share one
// mask, split into a low and a high half.
TEST_F(ProcessorState, EventControlRebuildsEveryCheckMask) {
    struct Case {
        std::uint8_t code;
        std::atomic<std::uint32_t> FlatProcessor::*mask;
        std::uint32_t armed;
    };
    const Case cases[] = {
        {0x0B, &FlatProcessor::registerCheckMask, 0x0000FFFF},
        {0x0C, &FlatProcessor::registerCheckMask, 0xFFFF0000},
        {0x0D, &FlatProcessor::readCheckMask8, 0x04},
        {0x0D, &FlatProcessor::readCheckMask16, 0x0404},
        {0x0E, &FlatProcessor::writeCheckMask8, 0x02},
        {0x0E, &FlatProcessor::writeCheckMask16, 0x0202},
        {0x0F, &FlatProcessor::executeCheckMask, 0x01010101},
        {0x16, &FlatProcessor::portInCheckMask, 0x04},
        {0x17, &FlatProcessor::portOutCheckMask, 0x02},
    };
    for (const Case& c : cases) {
        cpu().setEventControl(c.code, 0x01);
        // The parentheses are required: a plain call binds tighter than the member-pointer
        // operator, so load() would otherwise apply to the pointer itself.
        EXPECT_EQ((cpu().*c.mask).load(), c.armed) << "event " << int(c.code);
        cpu().setEventControl(c.code, 0x00);
        EXPECT_EQ((cpu().*c.mask).load(), 0u) << "event " << int(c.code);
    }
    cpu().setEventControl(0x0B, 0x80);
    cpu().setEventControl(0x0C, 0x80);
    EXPECT_EQ(cpu().registerCheckMask.load(), 0xFFFFFFFFu);
    // Arming some other event rebuilds the masks from the control bytes, keeping these.
    cpu().setEventControl(0x03, 0x80);
    EXPECT_EQ(cpu().registerCheckMask.load(), 0xFFFFFFFFu);
    cpu().reset();
    EXPECT_EQ(cpu().eventControlByte(0x0B), 0);
}

// Index 0x04 selects an event and index 0x05 is a window on its control byte. Selecting another
// event reloads the window, which is why 0x80 returns when 0x0F is chosen again. Of 0x8001, just
// the low byte 0x01 reaches the control byte.
TEST_F(ProcessorState, ArmingThroughEairAndEadr) {
    EXPECT_TRUE(cpu().writeZxr(0x04, 0x0F));
    EXPECT_EQ(zxr(cpu(), 0x05), 0);
    EXPECT_TRUE(cpu().writeZxr(0x05, 0x80));
    EXPECT_EQ(cpu().executeCheckMask.load(), 0x01010101u);
    EXPECT_TRUE(cpu().writeZxr(0x04, 0x03));
    EXPECT_EQ(zxr(cpu(), 0x05), 0);
    EXPECT_TRUE(cpu().writeZxr(0x04, 0x0F));
    EXPECT_EQ(zxr(cpu(), 0x05), 0x80);
    EXPECT_TRUE(cpu().writeZxr(0x05, 0x8001));
    EXPECT_EQ(cpu().eventControlByte(0x0F), 0x01);
}

// Write rules of the map: (index, value, accepted, status).
TEST_F(ProcessorState, WriteRulesOfTheMap) {
    // Status 5 marks a value refused by a register that accepts others, such as 0x0080 against
    // 0x007F at index 0x31. Statuses 3 and 4 refuse the write even with value 0. The rows share
    // one processor, so selections made at 0x04, 0x30 and 0x40 apply to the rows after them.
    struct Case {
        std::uint8_t index;
        std::uint16_t value;
        bool accepted;
        std::uint16_t status;
    };
    const Case cases[] = {
        {0x00, 0, false, 4},      {0x01, 0, false, 4},      {0x02, 0, false, 4},
        {0x03, 0x0002, false, 5}, {0x03, 0x1000, true, 0},  {0x03, 0x1101, true, 0},
        {0x04, 0x0100, false, 5}, {0x04, 0x00FF, true, 0},  {0x05, 0x0100, false, 5},
        {0x05, 0x8081, true, 0},  {0x05, 0x0002, false, 5}, {0x06, 0xBEEF, true, 0},
        {0x07, 0, false, 3},      {0x08, 0, false, 4},      {0x09, 0, false, 4},
        {0x0A, 0, false, 3},      {0x0D, 0, false, 4},      {0x0E, 0, false, 4},
        {0x0F, 0, false, 4},      {0x10, 0, false, 3},      {0x11, 0, false, 3},
        {0x12, 0, false, 3},      {0x13, 0, false, 3},      {0x14, 0, false, 3},
        {0x15, 0, false, 3},      {0x18, 0, false, 4},      {0x1E, 0, false, 4},
        {0x1F, 0, false, 4},      {0x20, 0xFFFF, true, 0},  {0x21, 0x8001, true, 0},
        {0x30, 0xFFFF, true, 0},  {0x31, 0x0080, false, 5}, {0x31, 0x007F, true, 0},
        {0x40, 0x0100, false, 5}, {0x40, 0x00FF, true, 0},  {0x41, 0x0001, false, 5},
        {0x41, 0x0066, true, 0},  {0x42, 0, false, 3},      {0xEF, 0, false, 3},
        {0xFE, 0, false, 3},
    };
    for (const Case& c : cases) {
        std::uint16_t before = 0;
        // This read must come before the write, because it replaces the record that is checked
        // next.
        const bool readable = cpu().readZxr(c.index, before);
        EXPECT_EQ(cpu().writeZxr(c.index, c.value), c.accepted) << "index " << int(c.index);
        const Record r = record(cpu());
        EXPECT_EQ(r.status, c.status) << "index " << int(c.index);
        EXPECT_EQ(r.control, 0x0300 | c.index);
        EXPECT_EQ(r.data, c.value);
        // The three record registers are left out: reading them shows the preceding access, so
        // before and after would differ even though the write was refused.
        if (readable && c.index != 0x0D && c.index != 0x0E && c.index != 0x0F) {
            std::uint16_t after = 0;
            cpu().readZxr(c.index, after);
            if (c.accepted)
                EXPECT_EQ(after, c.value) << "index " << int(c.index);
            else
                EXPECT_EQ(after, before) << "refused write changed index " << int(c.index);
        }
    }
    std::uint16_t v = 0;
    EXPECT_TRUE(cpu().readZxr(0x12, v));
    EXPECT_EQ(v, 0x0003);
}

// The attribute of address 1 also appears at 0x10001, so a check that spans several bytes can run
// past 0xFFFF without wrapping its index. Four bytes from 0xFFFF end at 0x10002.
TEST_F(ProcessorState, MemoryAttributesKeepTheWrapCopy) {
    cpu().writeZxr(0x03, 0);
    EXPECT_TRUE(cpu().writeZxr(0x30, 0x0001));
    EXPECT_TRUE(cpu().writeZxr(0x31, 0x0001));
    EXPECT_EQ(cpu().memoryAttribute(0x0001), 0x01);
    EXPECT_EQ(cpu().memoryAttribute(0x10001), 0x01);
    EXPECT_EQ(zxr(cpu(), 0x03), 0x0100);
    // Selecting the address loads MADR with its attribute byte.
    cpu().writeZxr(0x30, 0x0002);
    EXPECT_EQ(zxr(cpu(), 0x31), 0);
    cpu().writeZxr(0x30, 0x0001);
    EXPECT_EQ(zxr(cpu(), 0x31), 0x01);
    // Address 3 has no wrap copy; 0xFFFF is not mirrored.
    cpu().writeZxr(0x30, 0x0003);
    cpu().writeZxr(0x31, 0x0004);
    EXPECT_EQ(cpu().memoryAttribute(0x10000), 0);
    EXPECT_EQ(cpu().memoryAttribute(0x10002), 0);
    cpu().reset();
    EXPECT_EQ(cpu().memoryAttribute(0x0001), 0);
    EXPECT_EQ(cpu().memoryAttribute(0x10001), 0);
}

// Ports follow the same select-then-write scheme with 0x40 and 0x41, and set flag 0x1000. A
// refused selection keeps port 0x7E current.
TEST_F(ProcessorState, PortAttributes) {
    cpu().writeZxr(0x03, 0);
    EXPECT_TRUE(cpu().writeZxr(0x40, 0x7E));
    EXPECT_TRUE(cpu().writeZxr(0x41, 0x04));
    EXPECT_EQ(cpu().portAttribute(0x7E), 0x04);
    EXPECT_EQ(zxr(cpu(), 0x03), 0x1000);
    EXPECT_FALSE(cpu().writeZxr(0x40, 0x0100));
    EXPECT_EQ(zxr(cpu(), 0x40), 0x7E);
    cpu().writeZxr(0x40, 0x10);
    EXPECT_EQ(zxr(cpu(), 0x41), 0);
    cpu().writeZxr(0x40, 0x7E);
    EXPECT_EQ(zxr(cpu(), 0x41), 0x04);
}

TEST_F(ProcessorState, RecordRegistersShowThePreviousAccess) {
    EXPECT_FALSE(cpu().writeZxr(0x31, 0x0100));
    EXPECT_EQ(zxr(cpu(), 0x0E), 0x0331);
    // The read of DAPCR is itself recorded.
    EXPECT_EQ(zxr(cpu(), 0x0E), 0x020E);

    cpu().writeZxr(0x31, 0x0100);
    Record r = record(cpu());
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(zxr(cpu(), 0x0E), 0x0F00);
    // The refused write is repeated because reading 0x0E replaced the record. After the fetch, the
    // data register at 0x0F holds the status that was fetched, 5.
    cpu().writeZxr(0x31, 0x0100);
    record(cpu());
    EXPECT_EQ(zxr(cpu(), 0x0F), 0x0005);
}

}  // namespace
}  // namespace quarvo
