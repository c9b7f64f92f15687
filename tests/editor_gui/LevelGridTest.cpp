// The grid widget alone: cell geometry, click reporting and what it paints.
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "editor/app/LevelGrid.h"

namespace kubbo::test {
namespace {

// A cell is 24 by 14 pixels and the next one starts 25 to the right or 15 below. Index 895 is
// column 31, row 27, which gives x = 31 * 25 = 775 and y = 27 * 15 = 405.
TEST(LevelGrid, CellsSitAtTheirPitchWithOnePixelLines) {
    struct Case {
        int index;
        QRect rect;
    };
    const Case cases[] = {
        {0, {0, 0, 24, 14}},     {1, {25, 0, 24, 14}},      {31, {775, 0, 24, 14}},
        {32, {0, 15, 24, 14}},   {33, {25, 15, 24, 14}},    {895, {775, 405, 24, 14}},
        {15 + 12 * 32, {375, 180, 24, 14}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelGrid::cellRect(c.index), c.rect) << c.index;
        EXPECT_EQ(LevelGrid::cellAt(c.rect.topLeft()), c.index);
        // The right and bottom of a QRect are its last pixels inside, so cell 0 ends at x = 23 and
        // its line is x = 24.
        EXPECT_EQ(LevelGrid::cellAt(c.rect.bottomRight()), c.index);
        // The column and row just past the cell are grid lines.
        EXPECT_EQ(LevelGrid::cellAt(c.rect.topRight() + QPoint(1, 0)), -1);
        EXPECT_EQ(LevelGrid::cellAt(c.rect.bottomLeft() + QPoint(0, 1)), -1);
    }
    // The last two points are 32 * 25 and 28 * 15, just past the final column and row.
    for (QPoint outside : {QPoint(-1, 0), QPoint(0, -1), QPoint(800, 0), QPoint(0, 420)})
        EXPECT_EQ(LevelGrid::cellAt(outside), -1);
}

TEST(LevelGrid, ClickReportsTheCellIndexAndLinesReportNothing) {
    LevelGrid grid;
    grid.resize(801, 420);
    grid.show();
    QSignalSpy clicks(&grid, &LevelGrid::cellClicked);
    // These are the first and last cells and two between: 37 is column 5, row 1, and 416 is column
    // 0, row 13.
    for (int index : {0, 37, 895, 416}) {
        QTest::mouseClick(&grid, Qt::LeftButton, {}, LevelGrid::cellRect(index).center());
        ASSERT_EQ(clicks.count(), 1);
        // Taking the signal out empties the spy, so the count is 1 again in the next round and
        // starts at 0 for the clicks that must report nothing.
        EXPECT_EQ(clicks.takeFirst().at(0).toInt(), index);
    }
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(24, 5));  // the line right of cell 0
    QTest::mouseClick(&grid, Qt::RightButton, {}, LevelGrid::cellRect(3).center());
    // Pressed on one cell and released on another is no click.
    QTest::mousePress(&grid, Qt::LeftButton, {}, LevelGrid::cellRect(3).center());
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, LevelGrid::cellRect(4).center());
    EXPECT_EQ(clicks.count(), 0);
}

TEST(LevelGrid, PaintsEachLookWithBlackLinesAndWhiteCaptions) {
    LevelGrid grid;
    grid.resize(801, 420);
    std::array<CellLook, kCellCount> looks;
    looks.fill(CellLook::White);
    std::array<QString, kCellCount> captions;
    const CellLook kinds[] = {CellLook::White, CellLook::Red, CellLook::Green, CellLook::Blue,
                              CellLook::Black};
    // Cells 100 to 104 lie side by side in row 3, from column 4 on.
    for (int k = 0; k < 5; ++k) looks[100 + k] = kinds[k];
    looks[200] = CellLook::Blue;
    captions[200] = QStringLiteral("D");
    grid.setCells(looks, captions);
    EXPECT_EQ(grid.look(102), CellLook::Green);
    EXPECT_EQ(grid.caption(200), QStringLiteral("D"));

    // Grabbing renders the widget into an image, so it need not be shown.
    const QImage image = grid.grab().toImage();
    for (int k = 0; k < 5; ++k) {
        const QRect r = LevelGrid::cellRect(100 + k);
        EXPECT_EQ(image.pixelColor(r.topLeft() + QPoint(1, 1)), cellColour(kinds[k])) << k;
        EXPECT_EQ(image.pixelColor(r.topRight() + QPoint(1, 0)), QColor(Qt::black)) << k;
        EXPECT_EQ(image.pixelColor(r.bottomLeft() + QPoint(0, 1)), QColor(Qt::black)) << k;
    }
    // The caption leaves white pixels inside the blue cell, an uncaptioned blue cell has none.
    auto whitePixels = [&](int index) {
        // Counts pixels with a lightness above 200 of 255, so the darker blends at the edges of a
        // letter are left out.
        int white = 0;
        const QRect r = LevelGrid::cellRect(index);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y).lightness() > 200) ++white;
        return white;
    };
    EXPECT_GT(whitePixels(200), 5);
    // Cell 103 is the blue one without a caption. Its zero proves that the light pixels in cell
    // 200 come from the letter and not from the fill.
    EXPECT_EQ(whitePixels(103), 0);
}

}  // namespace
}  // namespace kubbo::test
