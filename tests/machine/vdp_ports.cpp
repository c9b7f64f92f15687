// Video chip port behaviour: control latch, command codes, data port, read buffer, status, breakpoints.
#include "vdp_fixture.h"

namespace quarvo::testing {
namespace {

TEST_F(VdpTest, WriteSetUpFillsVramAndSingleControlByteLeavesAddress) {
    control(0x4000);
    for (int i = 0; i < 5; ++i) vdp.writeData(static_cast<std::uint8_t>(0x10 + i));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(vdp.vram(static_cast<std::uint16_t>(i)), 0x10 + i);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 5);

    vdp.writeControl(0x34);  // first byte only: latched, address untouched
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 5);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVsr) & 0x8000, 0x8000);
    vdp.writeData(0x77);  // clears the latch and keeps writing where it was
    EXPECT_EQ(vdp.vram(5), 0x77);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVsr) & 0x8000, 0);
}

TEST_F(VdpTest, RegisterWriteThroughControlPortKeepsAddressAndDerivesBases) {
    struct Case { int n; std::uint8_t value; std::uint32_t nameBase, spriteBase; };
    const Case cases[] = {
        {2, 0xFF, 0x3800, 0x0000}, {2, 0x03, 0x0800, 0x0000}, {5, 0xFF, 0x3800, 0x3F00},
        {5, 0x81, 0x3800, 0x0000}, {7, 0x5A, 0x3800, 0x0000}, {15, 0x01, 0x3800, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        vdp.reset();
        control(0x4123);
        setRegister(c.n, c.value);
        EXPECT_EQ(vdp.registerValue(c.n), c.value);
        EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 0x0123);
        EXPECT_EQ(vdp.nameTableBase(), c.nameBase);
        EXPECT_EQ(vdp.spriteTableBase(), c.spriteBase);
        EXPECT_EQ(zxr(0x03) & 1, 1);  // DSUR: a register changed
    }
}

TEST_F(VdpTest, ReadAheadBufferReturnsSetUpByteThenNextAndIgnoresWrites) {
    writeVram(0x1230, {0xA1, 0xB2, 0xC3, 0xD4});
    control(0x1230);  // read set-up
    std::uint8_t v = 0;
    ASSERT_EQ(vdp.readData(v), kBusAnswered);
    EXPECT_EQ(v, 0xA1);
    EXPECT_EQ(vdp.writeData(0xEE), kBusNone);  // lands at 0x1232, buffer holds 0xB2 already
    ASSERT_EQ(vdp.readData(v), kBusAnswered);
    EXPECT_EQ(v, 0xB2);
    ASSERT_EQ(vdp.readData(v), kBusAnswered);
    EXPECT_EQ(v, 0xD4);
    EXPECT_EQ(vdp.vram(0x1232), 0xEE);
}

TEST_F(VdpTest, CramWritesWrapAddressAndReadsInCramModeDeliverNothing) {
    control(0xFFFF);  // CRAM set-up at 0x3FFF
    EXPECT_EQ(vdp.writeData(0x3F), kBusNone);
    EXPECT_EQ(vdp.cram(31), 0x3F);
    EXPECT_EQ(vdp.pixelOf(31), 0xF7FE);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 0);
    EXPECT_EQ(vdp.writeData(0xC5), kBusNone);  // only six bits are kept
    EXPECT_EQ(vdp.cram(0), 0x05);

    std::uint8_t v = 0x5A;  // a read in CRAM mode delivers nothing and keeps the address
    EXPECT_EQ(vdp.readData(v), kBusAnswered);
    EXPECT_EQ(v, 0x5A);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 1);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kDbr), 0);
}

TEST_F(VdpTest, CramValuesConvertToRgb565) {
    struct Case { std::uint16_t cram, pixel; };
    const Case cases[] = {{0x00, 0x0000}, {0x15, 0x52AA}, {0x16, 0xA2AA}, {0x3F, 0xF7FE},
                          {0x03, 0xF000}, {0x0C, 0x07E0}, {0x30, 0x001E}, {0x2A, 0xA534}};
    for (const auto& c : cases) {
        EXPECT_EQ(VideoDisplayProcessor::pixelFromCram(c.cram), c.pixel) << std::hex << c.cram;
        writeCram(7, static_cast<std::uint8_t>(c.cram));
        EXPECT_EQ(vdp.pixelOf(7), c.pixel);
    }
}

TEST_F(VdpTest, StatusReadTwiceClearsFlagsLatchAndReleasesLine) {
    setRegister(1, 0x20);
    for (int i = 0; i <= 192; ++i) vdp.lineStep();
    EXPECT_EQ(line.level, 1);
    vdp.writeControl(0x12);
    EXPECT_EQ(readStatus() & 0x80, 0x80);
    EXPECT_EQ(line.level, 0);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVsr) & 0x8000, 0);
    EXPECT_EQ(readStatus(), 0);
}

TEST_F(VdpTest, CounterReadsLowByteOfScanLine) {
    struct Case { int line; std::uint8_t value; };
    const Case cases[] = {{0, 0}, {100, 100}, {255, 255}, {256, 0}, {261, 5}};
    for (const auto& c : cases) {
        vdp.reset();
        for (int i = 0; i < c.line; ++i) vdp.lineStep();
        std::uint8_t v = 0xEE;
        EXPECT_EQ(vdp.readCounter(v), kBusAnswered);
        EXPECT_EQ(v, c.value) << c.line;
    }
    vdp.lineStep();  // 262 lines make a frame
    EXPECT_EQ(zxr(VideoDisplayProcessor::kCsr), 0);
}

// A breakpoint hit must leave the access undone so the instruction can run again.
TEST_F(VdpTest, VramBreakpointsFaultAndLeaveAccessUndone) {
    writeVram(0x2000, {0x11, 0x22, 0x33});
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMaar, 0x2001));
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMadr, 0x60));

    // Write through the data port.
    control(0x6001);
    EXPECT_EQ(vdp.writeData(0x99), kBusFault);
    EXPECT_EQ(vdp.vram(0x2001), 0x22);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 0x2001);
    EXPECT_EQ(zxr(0x08), 0x12);
    EXPECT_EQ(zxr(0x09), 0x2001);

    // Read through the data port: buffer, address and latch as before.
    control(0x2000);
    const std::uint16_t dbrBefore = zxr(VideoDisplayProcessor::kDbr);
    vdp.writeControl(0x55);  // latch set before the faulting read
    std::uint8_t v = 0xEE;
    EXPECT_EQ(vdp.readData(v), kBusFault);
    EXPECT_EQ(v, 0xEE);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kDbr), dbrBefore);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 0x2001);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVsr) & 0x8000, 0x8000);
    vdp.readStatus(v);  // drop the stray latch

    // Read set-up: the first byte stays latched, the address is not taken.
    vdp.writeControl(0x01);
    EXPECT_EQ(vdp.writeControl(0x20), kBusFault);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVsr) & 0x8000, 0x8000);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kCwr), 0x0001);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 0x2001);

    // Once the breakpoint is removed the same second byte completes the set-up.
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMadr, 0));
    EXPECT_EQ(vdp.writeControl(0x20), kBusNone);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kDbr), 0x22);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVar), 0x2002);
}

TEST_F(VdpTest, WriteOnlyBreakpointLetsReadsThroughAndReadOnlyLetsWrites) {
    struct Case { std::uint16_t attribute; bool readFaults, writeFaults; };
    const Case cases[] = {{0x20, false, true}, {0x40, true, false}, {0x00, false, false}};
    for (const auto& c : cases) {
        vdp.reset();
        ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMaar, 0x0100));
        ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMadr, c.attribute));
        control(0x00FF);  // read set-up just before, so the data read meets the attribute
        std::uint8_t v = 0;
        EXPECT_EQ(vdp.readData(v) == kBusFault, c.readFaults);
        control(0x4100);
        EXPECT_EQ(vdp.writeData(1) == kBusFault, c.writeFaults);
    }
}

TEST_F(VdpTest, ResetClearsBreakpointsAndStartsFromKnownState) {
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMaar, 0x0010));
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMadr, 0x20));
    setRegister(2, 0x0E);
    vdp.reset();
    control(0x4010);
    EXPECT_EQ(vdp.writeData(7), kBusNone);
    EXPECT_EQ(vdp.nameTableBase(), 0x3800);
    EXPECT_EQ(vdp.registerValue(2), 0);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kVcr), 3);
    setRegister(2, 0x00);  // the next write of register 2 takes the base from the register
    EXPECT_EQ(vdp.nameTableBase(), 0);
}

TEST(VdpLifecycle, SelfTestWithoutHubFailsAndCodeSurvivesReset) {
    VideoDisplayProcessor vdp;
    std::uint16_t v = 0;
    ASSERT_TRUE(vdp.readZxr(0x02, v));
    EXPECT_EQ(v, 0xFFFF);
    EXPECT_FALSE(vdp.powerOnSelfTest(0xFFFF));
    vdp.reset();
    ASSERT_TRUE(vdp.readZxr(0x02, v));
    EXPECT_EQ(v, 0x1000);
    ASSERT_TRUE(vdp.readZxr(0x01, v));
    EXPECT_EQ(v, 0x80);
    // A line step with no hub and no surface still counts.
    vdp.lineStep();
    ASSERT_TRUE(vdp.readZxr(VideoDisplayProcessor::kCsr, v));
    EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace quarvo::testing
