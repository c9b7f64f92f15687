// Breakpoint operations: adding, listing and clearing attribute bits through the extension registers.
#include "debug/Breakpoints.h"

#include "tests/debug/ProcessorRig.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quarvo {
namespace {

using namespace debugtest;
using Hit = ListedBreakpoint;

// --- the operations, on the attribute bytes alone ---

TEST(BreakpointOperations, AddSetsOnlyItsBitAndKeepsTheOthers) {
    ProcessorRig rig;
    rig.set(kMaar, 0x1234);
    rig.set(kMadr, 0x40);  // a user bit that breakpoints must keep
    rig.set(kDsur, 0);
    EXPECT_TRUE(addMemoryBreakpoint(*rig.cpu, MemoryBreakpointKind::write, 0x1234));
    EXPECT_TRUE(addMemoryBreakpoint(*rig.cpu, MemoryBreakpointKind::execute, 0x1234));
    rig.set(kMaar, 0x1234);
    EXPECT_EQ(rig.get(kMadr), 0x43);
    EXPECT_EQ(rig.get(kDsur) & 0x0100, 0x0100);  // the breakpoint view is told to refresh
    rig.set(kMaar, 0x1235);
    EXPECT_EQ(rig.get(kMadr), 0x00);

    EXPECT_TRUE(addPortBreakpoint(*rig.cpu, PortBreakpointDirection::input, 0x7F));
    EXPECT_TRUE(addPortBreakpoint(*rig.cpu, PortBreakpointDirection::output, 0x7F));
    rig.set(kPaar, 0x7F);
    EXPECT_EQ(rig.get(kPadr), 0x06);
}

TEST(BreakpointOperations, PortAboveFFIsRefusedAndLeavesTheSelectedPortAlone) {
    ProcessorRig rig;
    ASSERT_TRUE(addPortBreakpoint(*rig.cpu, PortBreakpointDirection::input, 0x3F));
    EXPECT_FALSE(addPortBreakpoint(*rig.cpu, PortBreakpointDirection::output, 0x13F));
    rig.set(kPaar, 0x3F);
    EXPECT_EQ(rig.get(kPadr), 0x04);
}

TEST(BreakpointOperations, EnumerationReportsEachBitInOrderAndRestoresTheSelection) {
    ProcessorRig rig;
    const std::pair<std::uint16_t, std::uint16_t> bytes[] = {
        {0xFFFF, 0x01}, {0x0000, 0x07}, {0x8000, 0x78}, {0x4000, 0x06}, {0x0002, 0x7F}};
    for (auto [address, value] : bytes) {
        rig.set(kMaar, address);
        ASSERT_TRUE(rig.set(kMadr, value));
    }
    rig.set(kMaar, 0x5555);
    const std::vector<Hit> expected = {
        {0x0000, MemoryBreakpointKind::read},  {0x0000, MemoryBreakpointKind::write},
        {0x0000, MemoryBreakpointKind::execute}, {0x0002, MemoryBreakpointKind::read},
        {0x0002, MemoryBreakpointKind::write}, {0x0002, MemoryBreakpointKind::execute},
        {0x4000, MemoryBreakpointKind::read},  {0x4000, MemoryBreakpointKind::write},
        {0xFFFF, MemoryBreakpointKind::execute}};
    EXPECT_EQ(listBreakpoints(*rig.cpu), expected);
    EXPECT_EQ(rig.get(kMaar), 0x5555);
}

TEST(BreakpointOperations, RemoveAllClearsOnlyTheBreakpointBitsOfMemory) {
    ProcessorRig rig;
    rig.set(kMaar, 0x9000);
    ASSERT_TRUE(rig.set(kMadr, 0x7F));
    ASSERT_TRUE(addMemoryBreakpoint(*rig.cpu, MemoryBreakpointKind::read, 0x0000));
    ASSERT_TRUE(addMemoryBreakpoint(*rig.cpu, MemoryBreakpointKind::execute, 0xFFFF));
    ASSERT_TRUE(addPortBreakpoint(*rig.cpu, PortBreakpointDirection::input, 0x10));
    rig.set(kRrbr, 0x0081);
    rig.set(kRwbr, 0x8000);

    removeAllMemoryBreakpoints(*rig.cpu);

    EXPECT_TRUE(listBreakpoints(*rig.cpu).empty());
    rig.set(kMaar, 0x9000);
    EXPECT_EQ(rig.get(kMadr), 0x78);
    rig.set(kPaar, 0x10);
    EXPECT_EQ(rig.get(kPadr), 0x04);
    EXPECT_EQ(rig.get(kRrbr), 0x0081);
    EXPECT_EQ(rig.get(kRwbr), 0x8000);
}

TEST(BreakpointOperations, RemoveAllEndsWithAddressZeroSelected) {
    ProcessorRig rig;
    rig.set(kMaar, 0x1234);
    removeAllMemoryBreakpoints(*rig.cpu);
    EXPECT_EQ(rig.get(kMaar), 0x0000);
}

}  // namespace
}  // namespace quarvo
