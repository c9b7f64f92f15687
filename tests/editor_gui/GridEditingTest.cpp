// Editing the drawn level by clicking cells: start-up picture, walls, blocks, dice and refusals.
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "FormFixture.h"
#include "editor/app/LevelGrid.h"
#include "editor/app/UpDown.h"
#include "editor/core/EditorModel.h"

namespace kubbo::test {
namespace {

// Turns a position into the index that look() and caption() take, counting along the rows: idx(3,
// 4) is 131.
constexpr int idx(int col, int row) { return row * 32 + col; }

// True for two columns by three rows in the middle of the grid: indices 399, 400, 431, 432, 463
// and 464.
bool reservedCell(int i) {
    const int col = i % 32, row = i / 32;
    return (col == 15 || col == 16) && row >= 12 && row <= 14;
}

using GridEditing = FormFixture;

TEST_F(GridEditing, StartsWithLevelOneDrawnAndOnlyTheSixStartCellsBlack) {
    for (int i = 0; i < kCellCount; ++i) {
        EXPECT_EQ(form->Panel1->look(i), reservedCell(i) ? CellLook::Black : CellLook::White) << i;
        EXPECT_TRUE(form->Panel1->caption(i).isEmpty()) << i;
    }
    // The level number counts from 1, as do the slots of the store below.
    EXPECT_EQ(form->model().CurLevel(), 1);
    // The other 99 slots exist and hold nothing yet.
    for (int level = 2; level <= 100; ++level) {
        EXPECT_EQ(form->model().store().dice(level).Count, 0);
        EXPECT_EQ(form->model().store().map(level).Cells[0][0], 0);
    }
}

TEST_F(GridEditing, WallsArePlacedAndErased) {
    click(form->Wall);
    clickCell(3, 4);
    clickCell(31, 27);
    EXPECT_EQ(form->Panel1->look(idx(3, 4)), CellLook::Red);
    EXPECT_EQ(form->Panel1->look(idx(31, 27)), CellLook::Red);
    // The map is indexed by column first and then row, the reverse of the order inside idx(). A
    // wall is stored as 100 and an empty cell as 0.
    EXPECT_EQ(form->model().store().map(1).Cells[3][4], 100);
    click(form->Empty);
    clickCell(3, 4);
    EXPECT_EQ(form->Panel1->look(idx(3, 4)), CellLook::White);
    EXPECT_EQ(form->Panel1->look(idx(31, 27)), CellLook::Red);
    EXPECT_EQ(form->model().store().map(1).Cells[3][4], 0);
}

// A block is three cells high in one column and the grid has 28 rows, so a top at row 26 covers
// 26, 27 and 0, and a top at 27 covers 27, 0 and 1.
TEST_F(GridEditing, BlocksWrapBelowTheLastRowAndAreErasedWhole) {
    struct Case {
        int topRow;
        int rows[3];
        int eraseRow;
    };
    // The erasing click lands on the lowest cell in the first two cases, beyond the wrap, and on
    // the middle cell in the third. Neither is the top, so the block has to be found from any of
    // its cells. All cases share column 7, which works because each one leaves it empty.
    for (const Case& c : {Case{26, {26, 27, 0}, 0}, Case{27, {27, 0, 1}, 1}, Case{4, {4, 5, 6}, 5}}) {
        SCOPED_TRACE(c.topRow);
        click(form->Block);
        clickCell(7, c.topRow);
        for (int row : c.rows) EXPECT_EQ(form->Panel1->look(idx(7, row)), CellLook::Green) << row;
        click(form->Empty);
        clickCell(7, c.eraseRow);
        for (int row : c.rows) EXPECT_EQ(form->Panel1->look(idx(7, row)), CellLook::White) << row;
    }
}

TEST_F(GridEditing, BlockReplacesWallsAndWallReplacesBlockAtTheClickedCell) {
    click(form->Wall);
    clickCell(9, 3);
    click(form->Block);
    clickCell(9, 2);  // covers the wall at row 3
    EXPECT_EQ(form->Panel1->look(idx(9, 3)), CellLook::Green);
    // The wall must leave the map as well as the picture, or it would come back once the block is
    // erased.
    EXPECT_EQ(form->model().store().map(1).Cells[9][3], 0);
    click(form->Wall);
    clickCell(9, 4);  // the block's lowest cell
    // A block can't lose just one cell: the wall at row 4 takes away rows 2 and 3 too.
    EXPECT_EQ(form->Panel1->look(idx(9, 2)), CellLook::White);
    EXPECT_EQ(form->Panel1->look(idx(9, 3)), CellLook::White);
    EXPECT_EQ(form->Panel1->look(idx(9, 4)), CellLook::Red);
}

// A die covers three by three cells from the clicked one at its top left. The letter stands in the
// top middle, the E-numb at the top right and the E-rank below that, so a die at column 4, row 6
// uses (5, 6), (6, 6) and (6, 7).
TEST_F(GridEditing, DiceShowLetterNumberAndRankAndAreErased) {
    click(form->Croc);
    QTest::mouseClick(form->UpDown1->upButton(), Qt::LeftButton);
    QTest::mouseClick(form->UpDown1->upButton(), Qt::LeftButton);  // E-numb 3
    clickCell(4, 6);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(form->Panel1->look(idx(4 + x, 6 + y)), CellLook::Blue);
    EXPECT_EQ(form->Panel1->caption(idx(5, 6)), QStringLiteral("C"));
    EXPECT_EQ(form->Panel1->caption(idx(6, 6)), QStringLiteral("3"));
    EXPECT_EQ(form->Panel1->caption(idx(6, 7)), QStringLiteral("1"));
    EXPECT_TRUE(form->Panel1->caption(idx(4, 6)).isEmpty());

    // A second die with E-rank 1 goes first and pushes the Croc to rank 2.
    click(form->Hopper);
    clickCell(20, 0);
    EXPECT_EQ(form->Panel1->caption(idx(21, 0)), QStringLiteral("H"));
    EXPECT_EQ(form->Panel1->caption(idx(22, 1)), QStringLiteral("1"));
    // The Croc's caption changes without a click on it, so placing a die has to redraw the others
    // as well.
    EXPECT_EQ(form->Panel1->caption(idx(6, 7)), QStringLiteral("2"));

    click(form->Empty);
    clickCell(20, 2);  // any cell of the die's area
    EXPECT_EQ(form->Panel1->look(idx(21, 1)), CellLook::White);
    EXPECT_TRUE(form->Panel1->caption(idx(21, 0)).isEmpty());
    // Erasing the Hopper closes the gap in the ranks, and the Croc moves back from 2 to 1.
    EXPECT_EQ(form->Panel1->caption(idx(6, 7)), QStringLiteral("1"));
    EXPECT_EQ(form->model().store().dice(1).Count, 1);
}

// The refusals themselves are the model's; the window adds the red line that shows them and a
// picture that stays as it was.
TEST_F(GridEditing, ARefusalShowsItsSentenceAndLeavesThePicture) {
    click(form->Denden);
    clickCell(0, 0);
    // The die has to be in place, or the wall below would be accepted and there would be no
    // refusal to look at.
    ASSERT_TRUE(message().isEmpty()) << message().toStdString();
    std::array<CellLook, kCellCount> before;
    std::array<QString, kCellCount> captions;
    for (int i = 0; i < kCellCount; ++i) {
        before[i] = form->Panel1->look(i);
        captions[i] = form->Panel1->caption(i);
    }
    click(form->Wall);
    // This is the middle cell of the die, which covers columns and rows 0 to 2.
    clickCell(1, 1);
    EXPECT_EQ(message(), QStringLiteral("Cannot place wall on die. Delete die first."));
    EXPECT_EQ(message().toStdString(), form->model().errorText());
    for (int i = 0; i < kCellCount; ++i) {
        ASSERT_EQ(form->Panel1->look(i), before[i]) << i;
        ASSERT_EQ(form->Panel1->caption(i), captions[i]) << i;
    }
}

// The die fills columns 29 to 31 of rows 3 to 5, so the cell to the right of its edge is column 0
// in the same rows. Row 4 is refused there and row 6 accepted.
TEST_F(GridEditing, AcceptedNeighboursOfARefusalArePlaced) {
    click(form->Denden);
    clickCell(29, 3);  // wraps its right column to column 0
    click(form->Wall);
    clickCell(0, 4);
    EXPECT_EQ(message(), QStringLiteral("Cannot place wall directly next to die, at the right side."));
    clickCell(0, 6);  // one row below the die's area
    EXPECT_TRUE(message().isEmpty());
    EXPECT_EQ(form->Panel1->look(idx(0, 6)), CellLook::Red);
}

// Each action starts from a fresh refusal, raised by clicking a reserved cell in Empty mode.
TEST_F(GridEditing, EveryOtherControlClearsTheMessageLine) {
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"mode button", [&] { click(form->Wall); }},
        {"enemy button", [&] { click(form->Beetle); }},
        {"up-down", [&] { QTest::mouseClick(form->UpDown2->upButton(), Qt::LeftButton); }},
        {"number field", [&] { QTest::mouseClick(form->EdtEnumb, Qt::LeftButton); }},
        {"level list",
         [&] {
             const QRect item = form->Levels->visualItemRect(form->Levels->item(0));
             QTest::mouseClick(form->Levels->viewport(), Qt::LeftButton, {}, item.center());
         }},
        {"draw option", [&] { click(form->chDrawLevRand); }},
        {"dice option", [&] { click(form->ChDiceRandSms); }},
        {"sms option", [&] { click(form->CbLevRandSms); }},
        {"lib option", [&] { click(form->ChkRandLevLib); }},
        {"empty cell", [&] { click(form->Empty); clickCell(0, 0); }},
    };
    for (const auto& [what, act] : actions) {
        SCOPED_TRACE(what);
        click(form->Empty);
        clickCell(15, 13);
        // Without a message to clear, the check after the action would pass for nothing.
        ASSERT_FALSE(message().isEmpty());
        act();
        EXPECT_TRUE(message().isEmpty()) << message().toStdString();
    }
    // Each option was clicked once in the loop, so it must now be on, both in the window and in
    // the model.
    EXPECT_TRUE(form->chDrawLevRand->isChecked());
    EXPECT_TRUE(form->model().drawLevRand());
    EXPECT_TRUE(form->model().randLevLib());
}

}  // namespace
}  // namespace kubbo::test
