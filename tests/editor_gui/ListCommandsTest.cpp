// The level list buttons: new, draw, clear, memorize, paste and exchange, with their refusals.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "FormFixture.h"
#include "editor/app/LevelGrid.h"
#include "editor/core/EditorModel.h"

namespace kubbo::test {
namespace {

// Drives the level list through simulated mouse clicks and checks the result in three places: the
// list items, the picture on the grid and the model's store. Selecting a level and drawing it are
// separate steps. A click on an item moves only the selection, while wall clicks keep going to the
// level drawn last, so the tests select first and then press a button. List rows count from 0 and
// levels from 1, so row 1 is level 2. Cells are numbered row by row, 32 to a row: column 15, row
// 12 is 12 * 32 + 15 = 399.
constexpr int idx(int col, int row) { return row * 32 + col; }

class ListCommands : public FormFixture {
protected:
    // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the list widget.
    void selectItem(int row) {
        const QRect item = form->Levels->visualItemRect(form->Levels->item(row));
        QTest::mouseClick(form->Levels->viewport(), Qt::LeftButton, {}, item.center());
    }
    // Ctrl+click on the selected item leaves the list without a selection.
    void deselect() {
        const int row = form->Levels->currentRow();
        const QRect item = form->Levels->visualItemRect(form->Levels->item(row));
        QTest::mouseClick(form->Levels->viewport(), Qt::LeftButton, Qt::ControlModifier, item.center());
        ASSERT_TRUE(form->Levels->selectedItems().isEmpty());
    }
    void putWall(int col, int row) {
        click(form->Wall);
        clickCell(col, row);
    }
    QStringList items() const {
        QStringList texts;
        for (int j = 0; j < form->Levels->count(); ++j) texts << form->Levels->item(j)->text();
        return texts;
    }
};

TEST_F(ListCommands, NewLevelAppendsAnItemWithoutDrawingIt) {
    putWall(1, 1);
    click(form->BtnNewLev);
    click(form->BtnNewLev);
    EXPECT_EQ(items(), (QStringList{"Level 1", "Level 2", "Level 3"}));
    EXPECT_EQ(form->Levels->currentRow(), 0);
    EXPECT_EQ(form->Panel1->look(idx(1, 1)), CellLook::Red);
    // The drawn level is still 1 although three exist, so the next wall would go to level 1.
    EXPECT_EQ(form->model().CurLevel(), 1);
}

TEST_F(ListCommands, NewLevelStopsAtOneHundred) {
    // The form starts with one level, so 99 clicks make exactly 100. The empty message afterwards
    // shows that the hundredth was still accepted.
    for (int n = 1; n < 100; ++n) click(form->BtnNewLev);
    ASSERT_EQ(form->Levels->count(), 100);
    EXPECT_EQ(form->Levels->item(99)->text(), QStringLiteral("Level 100"));
    EXPECT_TRUE(message().isEmpty());
    click(form->BtnNewLev);
    EXPECT_EQ(message(), QStringLiteral("Maximum number of levels reached."));
    EXPECT_EQ(form->Levels->count(), 100);
}

TEST_F(ListCommands, DrawSelectedLevelSwitchesTheGrid) {
    putWall(1, 1);
    click(form->BtnNewLev);
    selectItem(1);
    click(form->BtnDraw);
    EXPECT_EQ(form->model().CurLevel(), 2);
    EXPECT_EQ(form->Panel1->look(idx(1, 1)), CellLook::White);
    // A level nobody has edited already holds its black start area.
    EXPECT_EQ(form->Panel1->look(idx(15, 12)), CellLook::Black);
    putWall(2, 2);  // edits go to the drawn level
    selectItem(0);
    click(form->BtnDraw);
    EXPECT_EQ(form->Panel1->look(idx(1, 1)), CellLook::Red);
    EXPECT_EQ(form->Panel1->look(idx(2, 2)), CellLook::White);
}

TEST_F(ListCommands, CommandsNeedingASelectionRefuseWithoutOne) {
    // Paste and Exchange start disabled, and a disabled button ignores clicks. Memorizing first
    // enables them, so what refuses below is the missing selection.
    click(form->BtnMem);
    deselect();
    struct Case {
        QPushButton* button;
        const char* sentence;
    };
    for (const Case& c : {Case{form->BtnDraw, "Select the level you want to draw."},
                          Case{form->BtnPaste, "Select the level you want to paste to."},
                          Case{form->BtnExchange, "Select the level you want to exchange with."}}) {
        SCOPED_TRACE(c.sentence);
        click(c.button);
        EXPECT_EQ(message(), QString::fromLatin1(c.sentence));
    }
    EXPECT_TRUE(form->BtnPaste->isEnabled());  // a refused exchange leaves the buttons alone
    EXPECT_TRUE(form->BtnExchange->isEnabled());
}

TEST_F(ListCommands, ClearLevelEmptiesTheDrawnLevelButKeepsTheStartArea) {
    putWall(1, 1);
    click(form->Denden);
    clickCell(5, 5);
    click(form->BtnClear);
    for (int i = 0; i < kCellCount; ++i) {
        const int col = i % 32, row = i / 32;
        // The start area is two columns by three rows. Cell 399 is column 15, row 12 and must be
        // black; cell 495 is column 15, row 15, just below it, and must be white.
        const bool start = (col == 15 || col == 16) && row >= 12 && row <= 14;
        ASSERT_EQ(form->Panel1->look(i), start ? CellLook::Black : CellLook::White) << i;
    }
    // Dice are counted in the store apart from the grid's picture, so white cells alone would not
    // show that the Denden is gone.
    EXPECT_EQ(form->model().store().dice(1).Count, 0);
}

TEST_F(ListCommands, MemorizePasteAndExchangeMoveLevelsAndGateTheButtons) {
    putWall(1, 1);
    click(form->BtnNewLev);
    click(form->BtnMem);  // level 1, with its wall
    EXPECT_TRUE(form->BtnPaste->isEnabled());
    EXPECT_TRUE(form->BtnExchange->isEnabled());
    putWall(2, 2);  // after the snapshot: not in the buffer

    selectItem(1);
    click(form->BtnPaste);  // level 2 gets the snapshot; the grid still shows level 1
    // The walls lie on the diagonal, so these checks hold whichever index of Cells is the row.
    EXPECT_EQ(form->model().store().map(2).Cells[1][1], 100);
    EXPECT_EQ(form->model().store().map(2).Cells[2][2], 0);
    // Pasting does not use up the buffer; the exchange further down does.
    EXPECT_TRUE(form->BtnPaste->isEnabled());

    click(form->BtnNewLev);
    putWall(3, 3);  // level 1 now has walls at (1,1) (2,2) (3,3)
    selectItem(2);
    click(form->BtnExchange);  // level 1 <- level 3 (empty), level 3 <- snapshot
    EXPECT_FALSE(form->BtnPaste->isEnabled());
    EXPECT_FALSE(form->BtnExchange->isEnabled());
    EXPECT_EQ(form->Panel1->look(idx(1, 1)), CellLook::White);  // level 1 is drawn and now empty
    EXPECT_EQ(form->Panel1->look(idx(3, 3)), CellLook::White);
    EXPECT_EQ(form->model().store().map(3).Cells[1][1], 100);
    // Level 3 receives the memorized copy, not what level 1 showed just before the exchange, so
    // the later walls at (2,2) and (3,3) are in neither level.
    EXPECT_EQ(form->model().store().map(3).Cells[3][3], 0);

    click(form->BtnPaste);  // disabled: nothing happens
    EXPECT_EQ(form->model().store().map(3).Cells[2][2], 0);
    click(form->BtnMem);
    EXPECT_TRUE(form->BtnPaste->isEnabled());
}

TEST_F(ListCommands, RandomDiceOptionTradesKindsButKeepsTheAreas) {
    click(form->Denden);
    clickCell(0, 0);
    click(form->Croc);
    clickCell(4, 0);
    click(form->BtnDraw);  // option off: nothing moves
    EXPECT_EQ(form->Panel1->caption(idx(1, 0)), QStringLiteral("D"));
    click(form->chDrawLevRand);
    // With two dice every draw swaps the same pair 999 times, an odd number: they always trade.
    for (const char* first : {"C", "D", "C"}) {
        click(form->BtnDraw);
        // Each die covers three columns, 0 to 2 and 4 to 6. The areas must stay blue while only
        // the captions trade places: C, then D, then C again.
        for (int x : {0, 1, 2, 4, 5, 6}) ASSERT_EQ(form->Panel1->look(idx(x, 1)), CellLook::Blue) << x;
        EXPECT_EQ(form->Panel1->caption(idx(1, 0)), QString::fromLatin1(first));
        EXPECT_EQ(form->Panel1->caption(idx(6, 1)), QString::fromLatin1(first[0] == 'C' ? "2" : "1"));
    }
}

}  // namespace
}  // namespace kubbo::test
