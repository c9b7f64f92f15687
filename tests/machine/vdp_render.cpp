// Video chip line drawing: background scrolling, row lock, flips, palettes, sprites and priority.
#include "vdp_fixture.h"

namespace quarvo::testing {
namespace {

constexpr std::uint16_t kSat = 0x3F00;

class VdpRenderTest : public VdpTest {
protected:
    void SetUp() override {
        VdpTest::SetUp();
        setRegister(5, 0x7E);  // sprite table at 0x3F00, clear of patterns and names
        writeVram(kSat, {0xD0});
        distinctPalette();
    }
    // Background fixture: tile of (column c, row R) and colour of pixel k in pattern row r, chosen
    // so that a pixel's CRAM entry tells apart neighbouring columns, pixels and rows.
    static int tileOf(int c, int row) { return 1 + (c + 7 * row) % 40; }
    static int paletteOf(int c, int row) { return (c + row) & 1; }
    static int colourOf(int tile, int k, int r) { return (tile * 3 + k + r * 5) % 15 + 1; }
    void fillBackground() {
        for (int t = 1; t <= 40; ++t) {
            for (int r = 0; r < 8; ++r) {
                std::array<int, 8> colours{};
                for (int k = 0; k < 8; ++k) colours[k] = colourOf(t, k, r);
                setTileRow(0, t, r, colours);
            }
        }
        for (int row = 0; row < 28; ++row) {
            for (int c = 0; c < 32; ++c) {
                setName(c, row, static_cast<std::uint16_t>(tileOf(c, row) | paletteOf(c, row) << 11));
            }
        }
    }
    int backgroundEntry(int c, int row, int k, int r) {
        return 16 * paletteOf(c, row) + colourOf(tileOf(c, row), k, r);
    }
    void sprite(int i, int y, int x, int tile) {
        writeVram(static_cast<std::uint16_t>(kSat + i), {static_cast<std::uint8_t>(y)});
        writeVram(static_cast<std::uint16_t>(kSat + 0x80 + 2 * i),
                  {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(tile)});
    }
    int spritePixels(int y) {
        int n = 0;
        for (int x = 0; x < 256; ++x) n += entryOf(surface.pixel(x, y)) >= 16;
        return n;
    }
};

TEST_F(VdpRenderTest, BackgroundScrollingWrapsAndTopRowsLock) {
    fillBackground();
    struct Case {
        int hscroll, vscroll;
        bool lock;
        int line, x;
        int column, row, k, r;  // what the pixel must show
    };
    const Case cases[] = {
        {0, 0, false, 0, 0, 0, 0, 0, 0},     {0, 0, false, 191, 255, 31, 23, 7, 7},
        {8, 0, false, 0, 0, 31, 0, 0, 0},    {8, 0, false, 0, 8, 0, 0, 0, 0},
        {8, 0, false, 0, 255, 30, 0, 7, 0},  {3, 0, false, 40, 3, 0, 5, 0, 0},
        {3, 0, false, 40, 2, 31, 5, 7, 0},   {8, 0, true, 15, 0, 0, 1, 0, 7},
        {8, 0, true, 16, 0, 31, 2, 0, 0},    {0, 230, false, 0, 0, 0, 0, 0, 6},
        {0, 230, false, 0, 13, 1, 0, 5, 6},  {0, 224, false, 5, 17, 2, 0, 1, 5},
        {0, 255, false, 191, 9, 1, 27, 1, 6}, {8, 220, true, 12, 0, 0, 1, 0, 0},
        {8, 10, true, 8, 0, 31, 2, 0, 2},    {8, 10, true, 0, 0, 0, 1, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "h " << c.hscroll << " v " << c.vscroll << " lock "
                                          << c.lock << " line " << c.line << " x " << c.x);
        setRegister(8, static_cast<std::uint8_t>(c.hscroll));
        setRegister(9, static_cast<std::uint8_t>(c.vscroll));
        setRegister(0, c.lock ? 0x40 : 0x00);
        render(c.line);
        EXPECT_EQ(entryOf(surface.pixel(c.x, c.line)), backgroundEntry(c.column, c.row, c.k, c.r));
    }
}

TEST_F(VdpRenderTest, FlipsMirrorThePatternRow) {
    fillBackground();
    struct Case { std::uint16_t flags; bool h, v; };
    const Case cases[] = {{0x0000, false, false}, {0x0200, true, false}, {0x0400, false, true},
                          {0x0600, true, true}};
    for (const auto& c : cases) {
        setName(0, 0, static_cast<std::uint16_t>(7 | c.flags));
        for (int r = 0; r < 8; ++r) {
            render(r);
            for (int k = 0; k < 8; ++k) {
                const int expected = colourOf(7, c.h ? 7 - k : k, c.v ? 7 - r : r);
                EXPECT_EQ(entryOf(surface.pixel(k, r)), expected) << c.flags << " " << r << " " << k;
            }
        }
    }
}

TEST_F(VdpRenderTest, BackgroundColourZeroIsDrawnAndDisabledBackgroundIsBlack) {
    writeCram(0, 0x15);
    writeCram(16, 0x16);
    setName(0, 0, 0x0000);
    setName(1, 0, 0x0800);  // palette select, tile 0 (colour 0)
    render(0);
    EXPECT_EQ(surface.pixel(0, 0), 0x52AA);
    EXPECT_EQ(surface.pixel(8, 0), 0xA2AA);
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kVcr, 0x02));
    render(0);
    for (int x = 0; x < 256; x += 37) EXPECT_EQ(surface.pixel(x, 0), 0x0000);
}

TEST_F(VdpRenderTest, SpriteListEndsAtD0) {
    solidTile(60, 9);
    struct Case { int terminatorAt; int visible; };
    const Case cases[] = {{0, 0}, {5, 5}, {64, 8}};  // 64: no terminator, all eight placed show
    for (const auto& c : cases) {
        for (int i = 0; i < 64; ++i) sprite(i, i < 8 ? 20 : 0xE0, 10 * i, 60);
        if (c.terminatorAt < 64) writeVram(static_cast<std::uint16_t>(kSat + c.terminatorAt), {0xD0});
        render(20);
        EXPECT_EQ(spritePixels(20), 8 * c.visible) << c.terminatorAt;
    }
}

TEST_F(VdpRenderTest, SpritesWrapAtTheRightEdgeButNotVertically) {
    solidTile(60, 9);
    sprite(0, 30, 252, 60);
    sprite(1, 250, 100, 60);  // rows 250-257 would wrap to the top; they must not
    writeVram(kSat + 2, {0xD0});
    render(30);
    for (int x = 0; x < 256; ++x) {
        const bool covered = x >= 252 || x < 4;
        EXPECT_EQ(entryOf(surface.pixel(x, 30)) == 25, covered) << x;
    }
    for (int y : {0, 1, 2}) {
        render(y);
        EXPECT_EQ(spritePixels(y), 0) << y;
    }
    render(29);
    EXPECT_EQ(spritePixels(29), 0);
    render(37);
    EXPECT_EQ(spritePixels(37), 8);
    render(38);
    EXPECT_EQ(spritePixels(38), 0);
}

TEST_F(VdpRenderTest, TallSpritesPatternBaseTransparencyAndOrder) {
    // Tile 8: colour 3 with a transparent left half; tile 9: colour 4; tiles 10-11: colour 7;
    // 0x2000 + tile 8: colour 5.
    for (int r = 0; r < 8; ++r) {
        setTileRow(0, 8, r, {0, 0, 0, 0, 3, 3, 3, 3});
        setTileRow(0, 9, r, {4, 4, 4, 4, 4, 4, 4, 4});
        setTileRow(0x2000, 8, r, {5, 5, 5, 5, 5, 5, 5, 5});
    }
    solidTile(10, 7);
    solidTile(11, 7);
    setRegister(1, 0x02);   // 8 x 16
    sprite(0, 50, 40, 9);   // odd tile: bit 0 cleared, rows 0-7 from tile 8, 8-15 from tile 9
    sprite(1, 50, 42, 11);  // later in the list: drawn over sprite 0
    writeVram(kSat + 2, {0xD0});
    struct Case { int line, x, entry; };
    const Case cases[] = {
        {50, 40, 0},  {50, 41, 0},  {50, 42, 23}, {50, 44, 23}, {50, 49, 23}, {50, 50, 0},
        {58, 40, 20}, {58, 41, 20}, {58, 42, 23}, {65, 40, 20}, {65, 47, 23}, {66, 40, 0},
        {49, 44, 0},
    };
    for (const auto& c : cases) {
        render(c.line);
        EXPECT_EQ(entryOf(surface.pixel(c.x, c.line)), c.entry) << c.line << " " << c.x;
    }
    setRegister(6, 0x04);  // patterns from 0x2000: sprite 0 solid colour 5, sprite 1 empty
    render(50);
    EXPECT_EQ(entryOf(surface.pixel(40, 50)), 21);
    EXPECT_EQ(entryOf(surface.pixel(47, 50)), 21);
    EXPECT_EQ(entryOf(surface.pixel(48, 50)), 0);
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kVcr, 0x01));
    render(50);
    EXPECT_EQ(spritePixels(50), 0);
}

TEST_F(VdpRenderTest, PriorityTilesHideSpritesExceptOverEntryZeroColour) {
    // Background tile 12: left half colour 0 (CRAM 0), right half colour 6.
    for (int r = 0; r < 8; ++r) setTileRow(0, 12, r, {0, 0, 0, 0, 6, 6, 6, 6});
    solidTile(60, 9);
    setRegister(8, 4);  // priority follows the scrolled tile, not the unscrolled column
    setName(2, 0, 0x1000 | 12);
    setName(3, 0, 12);
    sprite(0, 0, 20, 60);
    sprite(1, 0, 28, 60);
    writeVram(kSat + 2, {0xD0});
    render(0);
    // Column 2 occupies x 20-27: pixels 20-23 are colour 0, 24-27 colour 6 and in front.
    for (int x = 20; x < 24; ++x) EXPECT_EQ(entryOf(surface.pixel(x, 0)), 25) << x;
    for (int x = 24; x < 28; ++x) EXPECT_EQ(entryOf(surface.pixel(x, 0)), 6) << x;
    // Column 3 (x 28-35) has no priority: the sprite covers it.
    for (int x = 28; x < 36; ++x) EXPECT_EQ(entryOf(surface.pixel(x, 0)), 25) << x;
    // The priority still applies with the background switched off: black only matches entry 0's
    // colour where entry 0 is black.
    ASSERT_TRUE(vdp.writeZxr(VideoDisplayProcessor::kVcr, 0x02));
    writeCram(0, 0x3F);
    render(0);
    for (int x = 20; x < 28; ++x) EXPECT_EQ(surface.pixel(x, 0), 0x0000) << x;
    for (int x = 28; x < 36; ++x) EXPECT_EQ(entryOf(surface.pixel(x, 0)), 25) << x;
}

}  // namespace
}  // namespace quarvo::testing
