// The headless runner's viewer pictures of the demo, checked against the demo's own screen and
// against patterns decoded here from the video memory's plane bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HeadlessSession.h"
#include "ScreenPng.h"
#include "machine/Machine.h"
#include "machine/VideoDecoding.h"

namespace quarvo {
namespace {

namespace fs = std::filesystem;

#ifdef QUARVO_HEADLESS_EXE
std::uint32_t rgbAt(const RgbPicture& p, int x, int y) {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * p.width + x);
    return p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2];
}

std::uint32_t rgbOf(std::uint16_t pixel) {
    const RgbPicture one = rgbFromRgb565(&pixel, 1, 1, 1);
    return rgbAt(one, 0, 0);
}

TEST(VdpDemoViewers, HeadlessPicturesMatchTheScreenAndTheVideoMemory) {
    const fs::path dir =
        fs::temp_directory_path() / ("quarvo_vdp_png_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The figure moved right and down while the band scrolls: scroll, sprite and map all in play.
    const std::string command =
        std::string("'") + QUARVO_HEADLESS_EXE + "' '" + QUARVO_DEMO_IMAGE +
        "' --frames 60 --press 10:right,down --release 50:right,down --png '" +
        (dir / "screen.png").string() + "' --vdp-png '" + (dir / "demo").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    HeadlessSession session;
    ASSERT_EQ(session.open(QUARVO_DEMO_IMAGE), "");
    using Kind = PadEvent::Kind;
    ASSERT_TRUE(session.run(
        60, {{10, Kind::press, kPadRight | kPadDown}, {50, Kind::release, kPadRight | kPadDown}}));
    const VideoDisplayProcessor& vdp = session.machine().videoDisplayProcessor();

    RgbPicture screen, tiles, background, sprites, palette;
    ASSERT_EQ(readPng((dir / "screen.png").string(), screen), "");
    ASSERT_EQ(readPng((dir / "demo-tiles.png").string(), tiles), "");
    ASSERT_EQ(readPng((dir / "demo-background.png").string(), background), "");
    ASSERT_EQ(readPng((dir / "demo-sprites.png").string(), sprites), "");
    ASSERT_EQ(readPng((dir / "demo-palette.png").string(), palette), "");
    fs::remove_all(dir);
    ASSERT_EQ(tiles.width, 128);
    ASSERT_EQ(tiles.height, 256);
    ASSERT_EQ(background.width, 256);
    ASSERT_EQ(background.height, 224);
    ASSERT_EQ(sprites.width, 256);
    ASSERT_EQ(sprites.height, 192);
    ASSERT_EQ(palette.width, 256);
    ASSERT_EQ(palette.height, 32);

    // Tiles: each pixel's colour index from the four plane bytes, background palette half.
    int wrongTiles = 0;
    for (int n = 0; n < 512; ++n)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                int c = 0;
                for (int p = 0; p < 4; ++p)
                    c |= ((vdp.vram(static_cast<std::uint16_t>(n * 32 + y * 4 + p)) >> (7 - x)) & 1)
                         << p;
                wrongTiles +=
                    rgbAt(tiles, (n % 16) * 8 + x, (n / 16) * 8 + y) != rgbOf(vdp.pixelOf(c));
            }
    EXPECT_EQ(wrongTiles, 0);

    // Background: where no sprite is drawn, the screen is the map seen through the frame's scroll.
    // Left out: rows locked against horizontal scroll, and the demo's band, which line interrupts
    // scroll on their own from line 95 to line 127 (a margin of two lines each side).
    const int left = (256 - vdp.registerValue(8)) & 0xFF, top = vdp.registerValue(9) % 224;
    const bool lockedTop = (vdp.registerValue(0) & 0x40) != 0;
    int compared = 0, wrongMap = 0, wrongSprites = 0, spritePixels = 0;
    for (int y = 0; y < 192; ++y) {
        const bool mapLine = !(lockedTop && (y + top) % 224 < 16) && !(y >= 93 && y <= 129);
        for (int x = 0; x < 256; ++x) {
            const std::uint32_t sprite = rgbAt(sprites, x, y);
            if (sprite != 0) {
                ++spritePixels;
                wrongSprites += rgbAt(screen, x, y) != sprite;
            } else if (mapLine) {
                ++compared;
                wrongMap +=
                    rgbAt(background, (x + left) & 0xFF, (y + top) % 224) != rgbAt(screen, x, y);
            }
        }
    }
    EXPECT_GT(compared, 192 * 128);
    EXPECT_EQ(wrongMap, 0);
    EXPECT_GT(spritePixels, 0);
    EXPECT_EQ(wrongSprites, 0);

    for (int e = 0; e < 32; ++e)
        EXPECT_EQ(rgbAt(palette, (e % 16) * 16 + 8, (e / 16) * 16 + 8), rgbOf(vdp.pixelOf(e))) << e;
}

TEST(VdpDemoViewers, AnUnwritablePrefixIsReportedAndFails) {
    const std::string command = std::string("'") + QUARVO_HEADLESS_EXE + "' '" + QUARVO_DEMO_IMAGE +
                                "' --frames 2 --vdp-png /nonexistent-folder/demo > /dev/null 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
}
#endif

}  // namespace
}  // namespace quarvo
