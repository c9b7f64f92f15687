// Video chip scan lines: line counter, frame and line interrupts, drawing through the frame surface.
#include "vdp_fixture.h"

namespace quarvo::testing {
namespace {

// Lines (0-261) on which the line interrupt flag gets set during one frame.
std::vector<int> lineInterruptLines(VideoDisplayProcessor& vdp) {
    std::vector<int> lines;
    for (int l = 0; l < VideoDisplayProcessor::kLinesPerFrame; ++l) {
        vdp.lineStep();
        std::uint8_t status = 0;
        vdp.readStatus(status);
        if (status & 0x40) lines.push_back(l);
    }
    return lines;
}

TEST_F(VdpTest, LineInterruptCountsFollowRegister10) {
    struct Case { std::uint8_t reload; std::vector<int> first, second; };
    std::vector<int> everyLine;
    for (int l = 0; l <= 192; ++l) everyLine.push_back(l);
    const Case cases[] = {
        {0, everyLine, everyLine},
        {191, {0, 192}, {191}},
        {95, {0, 96, 192}, {95, 191}},
        {255, {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reload));
        vdp.reset();
        setRegister(10, c.reload);
        EXPECT_EQ(lineInterruptLines(vdp), c.first);
        EXPECT_EQ(lineInterruptLines(vdp), c.second);
    }
}

TEST_F(VdpTest, InterruptLineRaisedOnlyWhenEnabled) {
    struct Case { std::uint8_t reg0, reg1; int expectedRaises; };
    // Register 10 = 191 after a first frame: one line interrupt (191) and one frame interrupt.
    const Case cases[] = {{0x00, 0x00, 0}, {0x10, 0x00, 1}, {0x00, 0x20, 1}, {0x10, 0x20, 2}};
    for (const auto& c : cases) {
        vdp.reset();
        setRegister(10, 191);
        for (int l = 0; l < VideoDisplayProcessor::kLinesPerFrame; ++l) vdp.lineStep();
        setRegister(0, c.reg0);
        setRegister(1, c.reg1);
        int raises = 0;
        for (int l = 0; l < VideoDisplayProcessor::kLinesPerFrame; ++l) {
            line.level = 0;
            vdp.lineStep();
            if (line.level == 1) {
                ++raises;
                EXPECT_TRUE(l == 191 || l == 192) << l;
            }
        }
        EXPECT_EQ(raises, c.expectedRaises);
    }
}

TEST_F(VdpTest, EnablingInterruptsDoesNotRaiseAPendingFlag) {
    for (int l = 0; l <= 192; ++l) vdp.lineStep();  // frame flag pending, line disabled
    line.calls = 0;
    setRegister(1, 0x20);
    setRegister(0, 0x10);
    EXPECT_EQ(line.calls, 0);
    EXPECT_EQ(readStatus() & 0x80, 0x80);
}

TEST_F(VdpTest, VisibleLinesLockDrawAndUnlockTheSurface) {
    vdp.setFrameSurface(&surface);
    distinctPalette();
    for (int l = 0; l < VideoDisplayProcessor::kLinesPerFrame; ++l) vdp.lineStep();
    EXPECT_EQ(surface.locks, 192);
    EXPECT_EQ(surface.unlocks, 192);
    // Name table at 0x3800 holds tile 0 everywhere: every pixel is CRAM entry 0, bytes past the
    // row inside the pitch are untouched.
    EXPECT_EQ(surface.pixel(0, 0), vdp.pixelOf(0));
    EXPECT_EQ(surface.pixel(255, 191), vdp.pixelOf(0));
    EXPECT_EQ(surface.bytes[512], 0xAB);

    // A failed lock skips the line: nothing drawn, nothing unlocked, counting goes on.
    surface.failLocks = true;
    surface.bytes.assign(surface.bytes.size(), 0xCD);
    surface.locks = surface.unlocks = 0;
    for (int l = 0; l < VideoDisplayProcessor::kLinesPerFrame; ++l) vdp.lineStep();
    EXPECT_EQ(surface.locks, 192);
    EXPECT_EQ(surface.unlocks, 0);
    EXPECT_EQ(surface.pixel(10, 10), 0xCDCD);
    EXPECT_EQ(zxr(VideoDisplayProcessor::kCsr), 0);
}

}  // namespace
}  // namespace quarvo::testing
