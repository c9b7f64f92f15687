// The console's colour levels: on the hardware profile every 2-bit level of colour memory is 0,
// 85, 170 or 255 in the PNGs (screen and viewers); the standard profile's pictures keep the RGB565
// bits widened, as their stored screens hold them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "HeadlessRun.h"
#include "ScreenPng.h"
#include "machine/ExactColours.h"
#include "machine/VideoDisplayProcessor.h"

namespace quarvo {
namespace {

TEST(ExactColours, EveryColourOfColourMemoryComesOutAtTheConsolesLevels) {
    for (int cram = 0; cram < 64; ++cram) {
        const std::uint16_t pixel =
            VideoDisplayProcessor::pixelFromCram(static_cast<std::uint16_t>(cram));
        const std::uint32_t rgb = exactRgbOf565(pixel);
        EXPECT_EQ(rgb >> 16, 85u * (cram & 3)) << cram;
        EXPECT_EQ((rgb >> 8) & 0xFF, 85u * ((cram >> 2) & 3)) << cram;
        EXPECT_EQ(rgb & 0xFF, 85u * ((cram >> 4) & 3)) << cram;
    }
    // The widened bits are what the standard profile's pictures have always shown.
    const std::uint16_t white = VideoDisplayProcessor::pixelFromCram(0x3F);
    EXPECT_EQ(widenedRgbOf565(white), 0xF7FFF7u);
    EXPECT_EQ(exactRgbOf565(white), 0xFFFFFFu);
}

#if defined(QUARVO_HEADLESS_EXE) && defined(QUARVO_DEMO_IMAGE)

TEST(ExactColours, HardwareProfilePngsHoldOnlyTheConsolesLevels) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("quarvo-colours-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware" : "standard");
        const std::string prefix = (dir / (hardware ? "h" : "s")).string();
        const RunResult run =
            runHeadless(std::string("'") + QUARVO_DEMO_IMAGE + "' --frames 200 --png '" + prefix +
                        ".png' --vdp-png '" + prefix + "'" + (hardware ? " --hardware" : ""));
        ASSERT_EQ(run.status, 0) << run.output;
        for (const char* suffix : {".png", "-tiles.png", "-background.png", "-palette.png"}) {
            SCOPED_TRACE(suffix);
            RgbPicture picture;
            ASSERT_EQ(readPng(prefix + suffix, picture), "");
            std::set<int> values(picture.rgb.begin(), picture.rgb.end());
            EXPECT_GE(values.size(), 2u);
            for (int v : values) {
                if (hardware) {
                    EXPECT_EQ(v % 85, 0) << v;
                } else {
                    // RGB565 widened: red and blue 0/82/165/247, green 0/85/166/255.
                    EXPECT_TRUE(v == 0 || v == 82 || v == 165 || v == 247 || v == 85 || v == 166 ||
                                v == 255)
                        << v;
                }
            }
            if (!hardware) {
                EXPECT_TRUE(values.count(82) || values.count(165) || values.count(247));
            }
        }
    }
    fs::remove_all(dir);
}

#endif

}  // namespace
}  // namespace quarvo
