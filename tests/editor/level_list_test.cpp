// Level list commands: draw, new, clear, memorize, paste, exchange and the random-dice draw.
#include <algorithm>
#include <set>
#include <tuple>

#include "EditorTestSupport.h"

namespace kubbo::test {
namespace {

// Compares what a level holds: the map and the dice in slots 1 to Count. Slots past Count may hold
// old data and are not looked at, and the level numbers play no part.
bool sameContent(const EditorModel& m, int a, int b) {
    const TDiceList &da = m.store().dice(a), &db = m.store().dice(b);
    if (m.store().map(a).Cells != m.store().map(b).Cells || da.Count != db.Count) return false;
    for (int s = 1; s <= da.Count; ++s) {
        const TDice &x = da.slot(s), &y = db.slot(s);
        if (std::tie(x.Rank, x.Numb, x.Col, x.Row, x.Enemy) !=
            std::tie(y.Rank, y.Numb, y.Col, y.Row, y.Enemy))
            return false;
    }
    return true;
}

// The command is a pointer to a member function, so one loop can run the same checks for the three
// buttons.
struct NoSelectionCase {
    const char* name;
    void (EditorModel::*command)();
    const char* message;
};

// Each command must set its own message and change neither the levels nor the drawn level nor the
// copy buffer.
TEST(LevelList, CommandsThatNeedASelectionRefuseWithout) {
    const NoSelectionCase cases[] = {
        {"draw", &EditorModel::BtnDrawClick, msg::kSelectDraw},
        {"paste", &EditorModel::BtnPasteClick, msg::kSelectPaste},
        {"exchange", &EditorModel::BtnExchangeClick, msg::kSelectExchange},
    };
    for (const NoSelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeModel();
        m->BtnNewLevClick();
        putDie(*m, 1, 'D', 1, 0, 0);
        // Paste and exchange do nothing while the buffer is unused, so it is filled first. Then
        // the missing selection is the only reason left to refuse.
        m->BtnMemClick();
        m->store().dice(1).slot(1).Col = 9;  // so a paste or exchange would show
        // List items count from 0 and -1 means none; levels count from 1, so item 0 is level 1.
        m->setSelectedItem(-1);
        (m.get()->*c.command)();
        EXPECT_EQ(m->errorText(), c.message);
        EXPECT_EQ(m->CurLevel(), 1);
        EXPECT_EQ(m->store().dice(1).slot(1).Col, 9);
        EXPECT_EQ(m->store().dice(2).Count, 0);
        EXPECT_TRUE(m->pasteEnabled());
        // A click in the list takes the message away again.
        m->LevelsClick();
        EXPECT_EQ(m->errorText(), "");
    }
}

// The store keeps room for levels beyond the list, and old content may still be there. A new level
// has to clear its place before it shows up.
TEST(LevelList, NewLevelAppendsAnEmptyLevelUpToAHundred) {
    auto m = makeModel();
    // Together with the level the model starts with, this makes seven, so the next new level is
    // number 8.
    for (int k = 0; k < 6; ++k) m->BtnNewLevClick();
    putDie(*m, 8, 'C', 1, 2, 2);  // left over from an earlier, longer library
    m->store().map(8).Cells[1][1] = kCodeWall;
    m->BtnNewLevClick();
    EXPECT_EQ(m->levelItems().back(), "Level 8");
    EXPECT_EQ(m->levelCount(), 8);
    EXPECT_EQ(m->store().dice(8).Count, 0);
    EXPECT_EQ(m->store().map(8).Cells[1][1], kCodeEmpty);
    // Adding a level changes neither the drawn level nor the selection.
    EXPECT_EQ(m->CurLevel(), 1);
    EXPECT_EQ(m->selectedItem(), 0);

    while (m->levelCount() < 100) m->BtnNewLevClick();
    EXPECT_EQ(m->errorText(), "");
    // The die marks level 100, so a refused command that still cleared the last level would be
    // noticed.
    putDie(*m, 100, 'C', 1, 2, 2);
    m->BtnNewLevClick();
    EXPECT_EQ(m->errorText(), msg::kMaxLevels);
    EXPECT_EQ(m->levelCount(), 100);
    EXPECT_EQ(m->store().dice(100).Count, 1);
}

// After an empty library the list has no items, yet level 1 is still drawn and can be edited. The
// first new item must adopt that work instead of clearing it.
TEST(LevelList, NewLevelAfterAnEmptyLibraryKeepsWhatIsDrawn) {
    auto m = makeModel();
    m->loadLibraryBytes({});
    ASSERT_EQ(m->levelCount(), 0);
    ASSERT_EQ(m->CurLevel(), 1);
    m->EmptyClick(DrawMode::Wall);
    m->CellClick(cellIndex(3, 3));
    // A die covers three by three cells, here columns and rows 8 to 10, so (9,9) below is its
    // middle.
    putDie(*m, 1, 'D', 2, 8, 8);
    m->DrawLevel();
    m->BtnNewLevClick();  // the new item is the drawn level: it takes it as it is
    EXPECT_EQ(m->levelItems(), std::vector<std::string>{"Level 1"});
    EXPECT_EQ(m->store().map(1).Cells[3][3], kCodeWall);
    EXPECT_EQ(m->store().dice(1).Count, 1);
    EXPECT_EQ(m->cellState(cellIndex(3, 3)), CellState::Wall);
    EXPECT_EQ(m->cellState(cellIndex(9, 9)), CellState::Die);

    putDie(*m, 2, 'C', 1, 0, 0);  // any other new level is emptied as always
    m->BtnNewLevClick();
    EXPECT_EQ(m->store().dice(2).Count, 0);
    EXPECT_EQ(m->store().map(1).Cells[3][3], kCodeWall);
    // Drawing again from the store shows that the wall is saved in the level and not just left on
    // the screen.
    m->setSelectedItem(0);
    m->BtnDrawClick();
    EXPECT_EQ(m->cellState(cellIndex(3, 3)), CellState::Wall);
}

// Clear works on the drawn level, which is level 2 after the draw command.
TEST(LevelList, DrawSelectedLevelAndClearIt) {
    auto m = makeModel();
    m->BtnNewLevClick();
    putDie(*m, 2, 'G', 2, 4, 4);
    m->store().map(2).Cells[0][0] = kCodeWall;
    m->setSelectedItem(1);
    m->BtnDrawClick();
    EXPECT_EQ(m->CurLevel(), 2);
    EXPECT_EQ(m->cellState(cellIndex(5, 5)), CellState::Die);
    EXPECT_EQ(m->cellState(0), CellState::Wall);
    // Drawing also writes the reserved codes of the start area into the stored map, so a drawn
    // level's map differs from one that was never drawn.
    EXPECT_EQ(m->store().map(2).Cells[15][12], kCodeReserved);

    m->BtnClearClick();
    EXPECT_EQ(m->store().dice(2).Count, 0);
    for (int i = 0; i < kCellCount; ++i) {
        // The start area is two columns by three rows. It must come back after a clear, while
        // every other cell is empty.
        const bool inStart =
            cellCol(i) >= 15 && cellCol(i) <= 16 && cellRow(i) >= 12 && cellRow(i) <= 14;
        EXPECT_EQ(m->cellState(i), inStart ? CellState::Reserved : CellState::Empty);
    }
}

// Four levels, the first three with dice of different kinds in different places, so the letter in
// slot 1 tells whose content a level has.
TEST(LevelList, MemorizePasteAndExchange) {
    auto m = makeModel();
    for (int k = 0; k < 3; ++k) m->BtnNewLevClick();
    putDie(*m, 1, 'D', 1, 0, 0);
    putDie(*m, 2, 'C', 2, 5, 5);
    putDie(*m, 3, 'S', 3, 10, 10);
    m->setSelectedItem(2);  // memorize takes the drawn level, not the selected one
    m->BtnMemClick();
    EXPECT_TRUE(m->pasteEnabled());
    EXPECT_TRUE(m->exchangeEnabled());
    EXPECT_EQ(m->copyBuffer().Level, 1);
    EXPECT_EQ(m->copyBuffer().Dices.slot(1).Enemy, 'D');

    // Changing level 1 after memorizing must not reach the buffer: the pastes below still give a
    // D, not an M.
    m->store().dice(1).slot(1).Enemy = 'M';  // the buffer is a snapshot
    m->setSelectedItem(3);
    m->BtnPasteClick();
    EXPECT_EQ(m->store().dice(4).slot(1).Enemy, 'D');
    m->setSelectedItem(1);
    m->BtnPasteClick();  // paste stays possible
    EXPECT_EQ(m->store().dice(2).slot(1).Enemy, 'D');
    EXPECT_TRUE(m->pasteEnabled());
    // The paste changed level 2 in the store, but the screen shows level 1 and must not be redrawn
    // with the pasted content.
    EXPECT_EQ(m->cellState(cellIndex(6, 6)), CellState::Empty);  // level 2 is not the drawn one

    m->setSelectedItem(2);
    m->BtnExchangeClick();  // level 1 gets level 3's content, level 3 the snapshot
    EXPECT_EQ(m->store().dice(1).slot(1).Enemy, 'S');
    EXPECT_EQ(m->store().dice(3).slot(1).Enemy, 'D');
    // An exchange uses the buffer up, while a paste leaves it ready for more.
    EXPECT_FALSE(m->pasteEnabled());
    EXPECT_FALSE(m->exchangeEnabled());
    EXPECT_EQ(m->cellState(cellIndex(11, 11)), CellState::Die);  // level 1 redrawn

    // Level 3 is still selected, so the disabled buffer is the only thing that stops these two.
    m->BtnPasteClick();  // disabled: nothing happens
    m->BtnExchangeClick();
    EXPECT_EQ(m->store().dice(3).slot(1).Enemy, 'D');
}

// Here source and target are the same level, so the current content and the snapshot compete for
// one place. The snapshot has to win, which takes the second die away.
TEST(LevelList, ExchangeWithTheMemorizedLevelItselfRestoresTheSnapshot) {
    auto m = makeModel();
    m->BtnNewLevClick();
    putDie(*m, 1, 'D', 1, 0, 0);
    m->DrawLevel();
    m->BtnMemClick();
    m->DendenClick(EnemyKind::Croc);
    m->CellClick(cellIndex(8, 8));
    ASSERT_EQ(m->store().dice(1).Count, 2);
    m->setSelectedItem(0);
    m->BtnExchangeClick();
    EXPECT_EQ(m->store().dice(1).Count, 1);
    EXPECT_EQ(m->cellState(cellIndex(9, 9)), CellState::Empty);
    // The exchange disabled pasting, so the level has to be memorized again before it can be
    // copied to level 2.
    m->BtnMemClick();
    m->setSelectedItem(1);
    m->BtnPasteClick();
    EXPECT_TRUE(sameContent(*m, 1, 2));
}

// A draw with random dice trades kind, number and rank between slots, while each slot keeps its
// column and row.
TEST(LevelList, RandomDiceDrawMovesKindsButNotAreas) {
    auto m = makeModel(11);
    m->BtnNewLevClick();
    putDie(*m, 1, 'D', 1, 0, 0);
    putDie(*m, 2, 'D', 1, 0, 0);
    putDie(*m, 2, 'C', 2, 5, 0);
    putDie(*m, 2, 'G', 3, 10, 0);
    putDie(*m, 2, 'S', 4, 15, 0);
    m->setDrawLevRand(true);
    m->chDrawLevRandClick();

    m->setSelectedItem(0);
    // With one die there is no partner to trade with, and the draw must leave it as it is.
    m->BtnDrawClick();  // a single die: nothing to trade
    EXPECT_EQ(m->store().dice(1).slot(1).Enemy, 'D');
    EXPECT_EQ(m->store().dice(1).slot(1).Rank, 1);

    m->setSelectedItem(1);
    m->BtnDrawClick();
    const TDiceList& dice = m->store().dice(2);
    std::vector<std::tuple<char, int, int>> traits;
    bool moved = false;
    for (int s = 1; s <= 4; ++s) {
        const TDice& d = dice.slot(s);
        EXPECT_EQ(d.Col, 5 * (s - 1));
        EXPECT_EQ(d.Row, 0);
        // The dice were put in the order D, C, G, S with the numbers 1 to 4, so the place of the
        // letter gives the number. A G in slot 1 must still have number 3 and rank 3, but column
        // 0.
        EXPECT_EQ(d.Numb,
                  std::string("DCGS").find(d.Enemy) + 1);  // kind, E-numb and rank travel together
        EXPECT_EQ(d.Rank, d.Numb);
        moved = moved || d.Rank != s;
        traits.emplace_back(d.Enemy, d.Numb, d.Rank);
        // The caption is read in the middle of the die's top row, which shows that the screen has
        // the traded kinds as well.
        EXPECT_EQ(m->cellCaption(cellIndex(d.Col + 1, 0)), std::string(1, d.Enemy));
    }
    EXPECT_TRUE(moved);
    // Sorting removes the order, so the comparison shows that no kind was lost, doubled or joined
    // to another one's number.
    std::sort(traits.begin(), traits.end());
    EXPECT_EQ(traits, (std::vector<std::tuple<char, int, int>>{
                          {'C', 2, 2}, {'D', 1, 1}, {'G', 3, 3}, {'S', 4, 4}}));
}

// The program's own generator, seeded from the clock: each click mixes the dice, not just one
// neighbouring pair.
TEST(LevelList, RandomDiceDrawMixesMoreThanOnePair) {
    int mixed = 0;
    std::set<std::string> orders;
    for (int run = 0; run < 20; ++run) {
        EditorModel m;
        // Slot s gets the letter at index s of a string of six, so this loop needs kMaxDice to be
        // no more than 6. The columns 0 to 25 keep the dice apart.
        for (int s = 0; s < kMaxDice; ++s) putDie(m, 1, "DCGSJM"[s], s + 1, 5 * s, 0);
        m.setDrawLevRand(true);
        m.setSelectedItem(0);
        m.BtnDrawClick();
        std::string order;
        int moved = 0;
        for (int s = 1; s <= kMaxDice; ++s) {
            order += m.store().dice(1).slot(s).Enemy;
            // Counts the slots whose kind has changed. A single swapped pair gives 2, so only a
            // larger count proves more mixing.
            moved += order.back() != "DCGSJM"[s - 1];
        }
        // An odd number of swaps reaches 360 of the 720 orders, and 15 of those are one swapped
        // pair, which is 1 in 24. Of 20 runs about 19 should pass, and 15 are asked for.
        mixed += moved > 2;
        orders.insert(order);
    }
    // 999 random neighbour swaps leave one swapped pair about once in 25 runs.
    EXPECT_GE(mixed, 15);
    // A generator that starts the same way in each model would give a single order here.
    EXPECT_GE(orders.size(), 10u);
}

}  // namespace
}  // namespace kubbo::test
