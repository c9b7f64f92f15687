// Video chip extension registers, the last-access record and the VRAM block read.
#include "vdp_fixture.h"

namespace quarvo::testing {
namespace {

// Drives the video chip's extension registers through writeZxr and readZxr, and its memory through
// readBlock, then checks both the effect and the last-access record that fetchLastAccess hands
// out. The record holds a status, a kind and a data word: the high byte of the kind is 0x03 for a
// write, 0x02 for a read and 0x12 for a block read. Reading or fetching the record changes it, so
// the order of calls in these tests matters.
struct WriteCase {
    std::uint8_t index;
    std::uint16_t value;
    bool accepted;
    std::uint16_t status;
};

TEST_F(VdpTest, WriteRulesAcceptOrRefuseWithStatus) {
    const WriteCase cases[] = {
        {0x00, 0, false, 0x04},      {0x02, 0, false, 0x04},      {0x07, 0, false, 0x03},
        {0x03, 3, false, 0x05},      {0x03, 1, true, 0x00},       {0x04, 0x100, false, 0x05},
        {0x05, 0x81, false, 0x05},   {0x05, 0x80, true, 0x00},    {0x06, 1, false, 0x05},
        {0x06, 0, true, 0x00},       {0x10, 4, false, 0x05},      {0x10, 2, true, 0x00},
        {0x11, 0, false, 0x04},      {0x15, 0, false, 0x04},      {0x18, 0, false, 0x04},
        {0x20, 1, false, 0x05},      {0x21, 0, true, 0x00},       {0x30, 0x3FFF, true, 0x00},
        {0x30, 0x4000, false, 0x05}, {0x30, 0xFFFF, false, 0x05}, {0x31, 0x10, false, 0x05},
        {0x31, 0x60, true, 0x00},    {0xD1, 0x120, false, 0x05},  {0xD1, 0x20, true, 0x00},
        {0xE5, 0x40, false, 0x05},   {0xE5, 0x3F, true, 0x00},    {0x40, 0, false, 0x03},
    };
    // The chip is not reset between rows, so accepted values stay in force. The refused 0x4000 and
    // 0xFFFF leave register 0x30 at 0x3FFF, and the later 0x60 for register 0x31 applies to that
    // address.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.index) << " <- " << c.value);
        EXPECT_EQ(vdp.writeZxr(c.index, c.value), c.accepted);
        std::uint16_t s = 0, k = 0, d = 0;
        vdp.fetchLastAccess(s, k, d);
        EXPECT_EQ(s & 0xFF, c.status);
        EXPECT_EQ(k, 0x0300 | c.index);
        // A refused write is recorded too, with the value that was tried.
        EXPECT_EQ(d, c.value);
    }
}

TEST_F(VdpTest, RegisterAndCramIndicesGoThroughTheNormalPaths) {
    ASSERT_TRUE(vdp.writeZxr(0xD1, 0x20));  // frame interrupt enabled as by the control port
    for (int l = 0; l <= 192; ++l) vdp.lineStep();
    EXPECT_EQ(line.level, 1);
    ASSERT_TRUE(vdp.writeZxr(0xD5, 0xFF));
    EXPECT_EQ(vdp.spriteTableBase(), 0x3F00);
    ASSERT_TRUE(vdp.writeZxr(0xE5, 0x3F));
    EXPECT_EQ(vdp.pixelOf(5), 0xF7FE);
    EXPECT_EQ(zxr(0xE5), 0x3F);
    EXPECT_EQ(zxr(0xD5), 0xFF);
    EXPECT_EQ(zxr(0x03), 0x0003);  // DSUR: register and CRAM changed
}

TEST_F(VdpTest, ExceptionAttributeTableIsStorageBehindEairAndSurvivesReset) {
    ASSERT_TRUE(vdp.writeZxr(0x04, 0x42));
    EXPECT_EQ(zxr(0x05), 0);
    ASSERT_TRUE(vdp.writeZxr(0x05, 0x80));
    ASSERT_TRUE(vdp.writeZxr(0x04, 0x43));
    // Register 0x04 selects the entry that 0x05 shows, so the 0x80 stored under 0x42 must not
    // appear under 0x43.
    EXPECT_EQ(zxr(0x05), 0);
    vdp.reset();
    ASSERT_TRUE(vdp.writeZxr(0x04, 0x42));
    EXPECT_EQ(zxr(0x05), 0x80);
    EXPECT_EQ(zxr(0x04), 0x42);
}

TEST_F(VdpTest, AttributeAddressStaysInsideTheMap) {
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMaar, 0x3FFF));
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMadr, 0x40));
    EXPECT_EQ(zxr(0x03) & 0x0100, 0x0100);
    // Addresses past VRAM are refused and leave MAAR and MADR as they were; nothing aliases.
    for (std::uint16_t bad : {0x4000, 0x7FFF, 0xBFFF, 0xFFFF}) {
        EXPECT_FALSE(vdp.writeZxr(VideoDisplayProcessor::kMaar, bad));
        EXPECT_EQ(zxr(VideoDisplayProcessor::kMaar), 0x3FFF);
        EXPECT_EQ(zxr(VideoDisplayProcessor::kMadr), 0x40);
    }
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMaar, 0x0000));
    // MADR shows the attribute of the address in MAAR. Had 0x4000 wrapped to 0, the 0x40 could
    // have turned up here.
    EXPECT_EQ(zxr(VideoDisplayProcessor::kMadr), 0);
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kMaar, 0x3FFF));
    EXPECT_EQ(zxr(VideoDisplayProcessor::kMadr), 0x40);

    // Before the first reset MAAR holds 0xFFFF: MADR writes are refused instead of landing anywhere.
    VideoDisplayProcessor fresh;
    EXPECT_FALSE(fresh.writeZxr(VideoDisplayProcessor::kMadr, 0x20));
}

TEST_F(VdpTest, ReadRecordIsWrittenBeforeTheValueIsTaken) {
    std::uint16_t v = 0;
    ASSERT_TRUE(vdp.readZxr(0x0D, v));
    EXPECT_EQ(v & 0xFF, 0);
    ASSERT_TRUE(vdp.readZxr(0x0E, v));
    // The read of 0x0E has already entered itself in the record, so it returns its own kind:
    // 0x0200 for a read plus index 0x0E.
    EXPECT_EQ(v, 0x020E);
    ASSERT_TRUE(vdp.readZxr(VideoDisplayProcessor::kVcr, v));
    ASSERT_TRUE(vdp.readZxr(0x0F, v));  // DAPDR still holds the previous read's value
    EXPECT_EQ(v, 3);

    v = 0x1234;
    EXPECT_FALSE(vdp.readZxr(0x07, v));
    EXPECT_EQ(v, 0x1234);
    std::uint16_t s = 0, k = 0, d = 0;
    EXPECT_TRUE(vdp.fetchLastAccess(s, k, d));
    EXPECT_EQ(s & 0xFF, 0x02);
    EXPECT_EQ(k, 0x0207);
    EXPECT_EQ(d, 3);  // the failed read left DAPDR alone

    // A fetch marks the record: old status in DAPDR, kind 0, status 0.
    std::uint16_t s2 = 0, k2 = 0, d2 = 0;
    vdp.fetchLastAccess(s2, k2, d2);
    EXPECT_EQ(s2 & 0xFF, 0);
    EXPECT_EQ(k2, 0x0007);
    EXPECT_EQ(d2, s);
}

TEST_F(VdpTest, BlockReadCopiesUpToTheEndOfVram) {
    struct Case { std::uint16_t address; std::uint8_t count; bool ok; int copied; std::uint16_t status; };
    const Case cases[] = {
        {0x0000, 255, true, 255, 0}, {0x3FF0, 255, true, 16, 0}, {0x3FFF, 1, true, 1, 0},
        {0x1000, 0, true, 0, 0},     {0x4000, 255, false, 0, 0x10}, {0xFFFF, 10, false, 0, 0x10},
    };
    std::vector<std::uint8_t> fill(0x4000);
    // The i >> 8 term makes each 256-byte page differ. With i * 7 alone the pattern would repeat
    // every 256 bytes and a copy from the wrong page would pass.
    for (int i = 0; i < 0x4000; ++i) fill[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    writeVram(0, fill);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The 0xEE filling shows a write past the copied bytes: from 0x3FF0 only 16 bytes remain,
        // so entries 16 to 255 must stay 0xEE.
        std::vector<std::uint8_t> buffer(256, 0xEE);
        EXPECT_EQ(vdp.readBlock(buffer.data(), c.address, c.count), c.ok);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(buffer[i], i < c.copied ? fill[c.address + i] : 0xEE) << i;
        }
        std::uint16_t s = 0, k = 0, d = 0;
        vdp.fetchLastAccess(s, k, d);
        EXPECT_EQ(s & 0xFF, c.status);
        EXPECT_EQ(k, 0x1200 | c.copied);
        EXPECT_EQ(d, c.address);
    }
}

}  // namespace
}  // namespace quarvo::testing
