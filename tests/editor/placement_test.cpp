// Grid editing: start-up state, the placement rules, their refusals and the redraw.
#include <functional>

#include "EditorTestSupport.h"

namespace kubbo::test {
namespace {

void click(EditorModel& m, int col, int row) {
    m.CellClick(cellIndex(col, row));
}

// The clicked cell becomes the top of a block three cells high. Block mode stays on afterwards, so
// the next click needs its own mode.
void placeBlock(EditorModel& m, int col, int row) {
    m.EmptyClick(DrawMode::Block);
    click(m, col, row);
}

// The clicked cell is the upper left corner of the die's 3 by 3 area. The default rank 6 puts the
// die behind those already there, because a rank past the end is cut to the next free slot: a
// fifth die gets rank 5.
void placeDie(EditorModel& m, EnemyKind kind, int col, int row, int numb = 1, int rank = 6) {
    m.DendenClick(kind);
    m.setEnumb(numb);
    m.setErank(rank);
    click(m, col, row);
}

// Reads the drawn picture, not the store. They differ for a block, which is stored as one code in
// its top cell but drawn as three cells.
CellState stateAt(const EditorModel& m, int col, int row) {
    return m.cellState(cellIndex(col, row));
}

// Compares the current level with copies taken earlier. The counts come first because the loop
// reads slots up to dice.Count from both lists.
bool sameLevel(const EditorModel& m, const TMap& map, const TDiceList& dice) {
    const TDiceList& now = m.store().dice(m.CurLevel());
    if (m.store().map(m.CurLevel()).Cells != map.Cells || now.Count != dice.Count) return false;
    for (int s = 1; s <= dice.Count; ++s) {
        const TDice &a = now.slot(s), &b = dice.slot(s);
        if (a.Rank != b.Rank || a.Numb != b.Numb || a.Col != b.Col || a.Row != b.Row ||
            a.Enemy != b.Enemy)
            return false;
    }
    return true;
}

// The start area is 2 columns by 3 rows, so 6 of the 896 cells are reserved and 890 are empty.
// Picture and stored codes must agree cell by cell.
TEST(EditorStartUp, ShowsOneEmptyLevelWithTheStartAreaReserved) {
    auto m = makeModel();
    m->FormActivate();
    EXPECT_EQ(m->levelItems(), std::vector<std::string>{"Level 1"});
    EXPECT_EQ(m->selectedItem(), 0);
    EXPECT_EQ(m->CurLevel(), 1);
    EXPECT_EQ(m->drawMode(), DrawMode::Empty);
    EXPECT_EQ(m->enumb(), 1);
    EXPECT_EQ(m->erank(), 1);
    EXPECT_FALSE(m->pasteEnabled());
    EXPECT_FALSE(m->exchangeEnabled());
    EXPECT_EQ(m->errorText(), "");
    int reserved = 0, empty = 0;
    for (int i = 0; i < kCellCount; ++i) {
        const CellState s = m->cellState(i);
        const bool inStart =
            cellCol(i) >= 15 && cellCol(i) <= 16 && cellRow(i) >= 12 && cellRow(i) <= 14;
        EXPECT_EQ(s, inStart ? CellState::Reserved : CellState::Empty) << i;
        reserved += s == CellState::Reserved;
        empty += s == CellState::Empty;
        EXPECT_EQ(m->store().map(1).at(i), inStart ? kCodeReserved : kCodeEmpty);
    }
    EXPECT_EQ(reserved, 6);
    EXPECT_EQ(empty, 890);
    EXPECT_EQ(cellIndex(31, 27), 895);
    // Drawing marks the start area in the stored map of the drawn level, here level 1, so the
    // other slots still equal a fresh TMap.
    for (int level = 2; level <= kLevelSlots; ++level) {
        EXPECT_EQ(m->store().dice(level).Count, 0);
        EXPECT_EQ(m->store().map(level).Cells, TMap{}.Cells) << level;
    }
}

TEST(EditorModes, TheTwoRadioGroupsExcludeEachOther) {
    auto m = makeModel();
    m->DendenClick(EnemyKind::Musti);
    EXPECT_EQ(m->drawMode(), DrawMode::Enemy);
    EXPECT_EQ(m->enemyKind(), EnemyKind::Musti);
    m->EmptyClick(DrawMode::Wall);
    EXPECT_EQ(m->drawMode(), DrawMode::Wall);
    m->setEnumb(9);
    m->setErank(0);
    EXPECT_EQ(m->enumb(), 6);
    EXPECT_EQ(m->erank(), 1);
}

// Lists the cells a block covers from its top down, counted modulo the 28 rows: a top in row 27
// gives 27, 0 and 1.
struct WrapCase {
    int topRow;
    std::array<int, 3> rows;
};

// Erases the block through each of its three cells in turn, because a click on a lower cell has to
// find the top, even across the wrap. With the top in row 26, a click in row 0 must clear the code
// stored in row 26.
TEST(EditorBlocks, WrapBelowTheLastRowsAndEraseAsAWhole) {
    for (const WrapCase& c :
         {WrapCase{26, {26, 27, 0}}, WrapCase{27, {27, 0, 1}}, WrapCase{4, {4, 5, 6}}}) {
        for (int erased = 0; erased < 3; ++erased) {
            SCOPED_TRACE("top " + std::to_string(c.topRow) + " erase " + std::to_string(erased));
            auto m = makeModel();
            placeBlock(*m, 3, c.topRow);
            ASSERT_EQ(m->errorText(), "");
            int green = 0;
            for (int i = 0; i < kCellCount; ++i) green += m->cellState(i) == CellState::Block;
            EXPECT_EQ(green, 3);
            for (int r : c.rows) EXPECT_EQ(stateAt(*m, 3, r), CellState::Block);
            m->EmptyClick(DrawMode::Empty);
            click(*m, 3, c.rows[erased]);
            for (int r : c.rows) EXPECT_EQ(stateAt(*m, 3, r), CellState::Empty);
            EXPECT_EQ(m->store().map(1).Cells[3][c.topRow], kCodeEmpty);
        }
    }
}

// A block replaces walls in its lower cells, which are then stored as empty. A wall clicked onto
// the bottom cell removes the whole block and leaves a wall in that one cell.
TEST(EditorBlocks, ReplaceWallsBelowAndTurnIntoAWallWhenClickedInWallMode) {
    auto m = makeModel();
    m->EmptyClick(DrawMode::Wall);
    click(*m, 5, 8);
    click(*m, 5, 9);
    placeBlock(*m, 5, 7);
    EXPECT_EQ(m->errorText(), "");
    EXPECT_EQ(m->store().map(1).Cells[5][7], kCodeBlockTop);
    EXPECT_EQ(m->store().map(1).Cells[5][8], kCodeEmpty);
    EXPECT_EQ(m->store().map(1).Cells[5][9], kCodeEmpty);

    m->EmptyClick(DrawMode::Wall);
    click(*m, 5, 9);
    EXPECT_EQ(m->store().map(1).Cells[5][7], kCodeEmpty);
    EXPECT_EQ(stateAt(*m, 5, 7), CellState::Empty);
    EXPECT_EQ(stateAt(*m, 5, 8), CellState::Empty);
    EXPECT_EQ(stateAt(*m, 5, 9), CellState::Wall);
}

struct Refusal {
    const char* name;
    std::function<void(EditorModel&)> setup;
    std::function<void(EditorModel&)> mode;
    int col, row;
    const char* message;
};

// The table also fixes the order of the checks: with six dice placed, a seventh in row 26 gets
// kDieError and not kMaxDice, so the fit is tested before the count.
TEST(EditorPlacement, RefusalsShowTheirMessageAndChangeNothing) {
    auto wallMode = [](EditorModel& m) { m.EmptyClick(DrawMode::Wall); };
    auto emptyMode = [](EditorModel& m) { m.EmptyClick(DrawMode::Empty); };
    auto blockMode = [](EditorModel& m) { m.EmptyClick(DrawMode::Block); };
    auto denden = [](EditorModel& m) { m.DendenClick(EnemyKind::Denden); };
    // Covers columns 2 to 4 and rows 2 to 4, so column 5 is the one right of it. A block from (5,
    // 0) down to row 2 already touches the die's rows.
    auto dieAt2x2 = [](EditorModel& m) { placeDie(m, EnemyKind::Croc, 2, 2); };
    auto sixDice = [](EditorModel& m) {
        // Corners at columns 0, 5 and 10 in rows 0 and 4 keep the 3 by 3 areas apart, so all six
        // are accepted.
        for (int k = 0; k < 6; ++k) placeDie(m, EnemyKind::Croc, (k % 3) * 5, (k / 3) * 4);
    };
    const Refusal cases[] = {
        {"erase reserved", {}, emptyMode, 15, 12, msg::kReserved},
        {"wall on reserved", {}, wallMode, 16, 14, msg::kReserved},
        {"wall on die", dieAt2x2, wallMode, 3, 3, msg::kWallOnDie},
        {"wall right of die, top row", dieAt2x2, wallMode, 5, 2, msg::kWallRightOfDie},
        {"wall right of die, bottom row", dieAt2x2, wallMode, 5, 4, msg::kWallRightOfDie},
        {"block on reserved", {}, blockMode, 15, 13, msg::kBlockError},
        {"block reaching reserved", {}, blockMode, 15, 10, msg::kBlockError},
        {"block on die", dieAt2x2, blockMode, 4, 4, msg::kBlockError},
        {"block on block", [](EditorModel& m) { placeBlock(m, 9, 9); }, blockMode, 9, 10,
         msg::kBlockError},
        {"block right of die, below", dieAt2x2, blockMode, 5, 4, msg::kBlockRightOfDie},
        {"block right of die, above", dieAt2x2, blockMode, 5, 0, msg::kBlockRightOfDie},
        {"block wrapping into die rows", [](EditorModel& m) { placeDie(m, EnemyKind::Croc, 2, 0); },
         blockMode, 5, 27, msg::kBlockRightOfDie},
        {"die on wall",
         [&](EditorModel& m) {
             wallMode(m);
             click(m, 11, 11);
         },
         denden, 10, 10, msg::kDieError},
        {"die with wall right of it",
         [&](EditorModel& m) {
             // A die at (10, 10) ends at column 12 and row 12, so this wall stands directly right
             // of its bottom row.
             wallMode(m);
             click(m, 13, 12);
         },
         denden, 10, 10, msg::kDieError},
        {"die at column 29, column 0 taken",
         [&](EditorModel& m) {
             // A die at column 29 ends at column 31, and the column right of it wraps to 0. Row 6
             // is within the die's rows 5 to 7.
             wallMode(m);
             click(m, 0, 6);
         },
         denden, 29, 5, msg::kDieError},
        {"die in row 26", {}, denden, 4, 26, msg::kDieError},
        {"die in row 27", {}, denden, 4, 27, msg::kDieError},
        {"die in column 30", {}, denden, 30, 4, msg::kDieError},
        {"die in column 31", {}, denden, 31, 4, msg::kDieError},
        {"seventh die", sixDice, denden, 20, 18, msg::kMaxDice},
        {"seventh die that does not fit", sixDice, denden, 20, 26, msg::kDieError},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeModel();
        if (c.setup) c.setup(*m);
        // The setup must be accepted, or its own message could pass for the refusal under test.
        ASSERT_EQ(m->errorText(), "");
        // Copies, because the click works on the same store and would change both sides of the
        // comparison.
        const TMap map = m->store().map(1);
        const TDiceList dice = m->store().dice(1);
        c.mode(*m);
        click(*m, c.col, c.row);
        EXPECT_EQ(m->errorText(), c.message);
        EXPECT_TRUE(sameLevel(*m, map, dice));
    }
}

TEST(EditorPlacement, AcceptedNeighboursOfTheRules) {
    auto m = makeModel();
    placeDie(*m, EnemyKind::Croc, 2, 2);
    m->EmptyClick(DrawMode::Wall);
    click(*m, 5, 5);  // one row below the die's rows
    EXPECT_EQ(m->errorText(), "");
    EXPECT_EQ(m->store().map(1).Cells[5][5], kCodeWall);
    placeBlock(*m, 5, 6);  // rows 6-8, clear of the die's rows 2-4
    EXPECT_EQ(m->errorText(), "");
    EXPECT_EQ(m->store().map(1).Cells[5][6], kCodeBlockTop);

    placeDie(*m, EnemyKind::Croc, 29, 10);  // column 0 is free in rows 10-12
    EXPECT_EQ(m->errorText(), "");
    EXPECT_EQ(m->store().dice(1).Count, 2);
    for (int x = 29; x <= 31; ++x) EXPECT_EQ(stateAt(*m, x, 11), CellState::Die);
    m->EmptyClick(DrawMode::Wall);
    click(*m, 0, 11);  // the column right of a die in column 29 wraps to column 0
    EXPECT_EQ(m->errorText(), msg::kWallRightOfDie);
}

struct TilesetCase {
    const char* existing;
    char adding;
    bool allowed;
};

// The limit is not a plain count of kinds: DSG with J is refused at four kinds, while DSCJ with M
// is allowed at five. A kind already present costs nothing more, so DSGC takes another D but no M.
TEST(EditorTilesets, LimitOfEnemyKindsPerLevel) {
    const TilesetCase cases[] = {
        {"", 'J', true},      {"DSG", 'J', false},  {"DSG", 'C', true},  {"DSGC", 'M', false},
        {"DSGC", 'D', true},  {"DSJ", 'G', false},  {"DSCJ", 'M', true}, {"DSCJM", 'H', false},
        {"DSCJH", 'B', true}, {"DCGJM", 'B', true}, {"DSGH", 'B', true}, {"SCGJM", 'H', true},
    };
    // A letter's index is cast to EnemyKind below, so the string must keep the order of that enum;
    // J, for example, gives 4.
    const std::string letters = "DCGSJMHB";
    for (const TilesetCase& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + " + " + c.adding);
        auto m = makeModel();
        int k = 0;
        // With at most five dice, laid out in rows 0 to 6, the click at (20, 18) meets neither a
        // lack of space nor the limit of six. Only the tileset rule can refuse it.
        for (const char* l = c.existing; *l; ++l, ++k)
            putDie(*m, 1, *l, 1, (k % 3) * 5, (k / 3) * 4);
        m->DrawLevel();
        EXPECT_EQ(m->TilesetsAllow(c.adding), c.allowed);
        const TDiceList before = m->store().dice(1);
        placeDie(*m, static_cast<EnemyKind>(letters.find(c.adding)), 20, 18);
        EXPECT_EQ(m->errorText(), c.allowed ? "" : msg::kTilesets);
        EXPECT_EQ(m->store().dice(1).Count, before.Count + (c.allowed ? 1 : 0));
    }
    // The count includes the kind passed in. H and B share a tileset, so B beside H gives 1, while
    // D beside H gives 2.
    auto m = makeModel();
    putDie(*m, 1, 'H', 1, 0, 0);
    EXPECT_EQ(m->CountTilesets('B'), 1);
    EXPECT_EQ(m->CountTilesets('D'), 2);
}

// Inserting at a taken rank moves that die and the later ones up, and deleting closes the gap, so
// rank and slot number stay equal.
TEST(EditorDice, RankDecidesTheSlotAndDeletionRenumbers) {
    auto m = makeModel();
    placeDie(*m, EnemyKind::Croc, 0, 0, 2, 1);
    placeDie(*m, EnemyKind::Glove, 5, 0, 3, 2);
    placeDie(*m, EnemyKind::Musti, 10, 0, 4, 3);
    placeDie(*m, EnemyKind::Hopper, 20, 0, 5, 1);  // becomes die 1, the others move up
    const TDiceList& dice = m->store().dice(1);
    ASSERT_EQ(dice.Count, 4);
    const std::string order = "HCGM";
    for (int s = 1; s <= 4; ++s) {
        EXPECT_EQ(dice.slot(s).Enemy, order[s - 1]);
        EXPECT_EQ(dice.slot(s).Rank, s);
    }
    EXPECT_EQ(dice.slot(1).Numb, 5);
    EXPECT_EQ(dice.slot(1).Col, 20);

    placeDie(*m, EnemyKind::Beetle, 0, 10, 6, 6);  // appended
    EXPECT_EQ(dice.slot(5).Enemy, 'B');
    EXPECT_EQ(dice.slot(5).Rank, 5);

    m->EmptyClick(DrawMode::Empty);
    click(*m, 2, 2);  // the Croc, die 2
    ASSERT_EQ(dice.Count, 4);
    const std::string after = "HGMB";
    for (int s = 1; s <= 4; ++s) {
        EXPECT_EQ(dice.slot(s).Enemy, after[s - 1]);
        EXPECT_EQ(dice.slot(s).Rank, s);
    }
    EXPECT_EQ(stateAt(*m, 1, 1), CellState::Empty);
}

// The letter is in the middle of the die's top row, the E-numb right of it and the rank below the
// E-numb. The Swab is placed second but with rank 1, so the Jumper's caption must change to rank
// 2.
TEST(EditorDrawLevel, CaptionsShowLetterNumbAndRank) {
    auto m = makeModel();
    placeDie(*m, EnemyKind::Jumper, 7, 3, 4, 1);
    placeDie(*m, EnemyKind::Swab, 12, 20, 6, 1);
    EXPECT_EQ(m->cellCaption(cellIndex(8, 3)), "J");
    EXPECT_EQ(m->cellCaption(cellIndex(9, 3)), "4");
    EXPECT_EQ(m->cellCaption(cellIndex(9, 4)), "2");
    EXPECT_EQ(m->cellCaption(cellIndex(13, 20)), "S");
    EXPECT_EQ(m->cellCaption(cellIndex(14, 20)), "6");
    EXPECT_EQ(m->cellCaption(cellIndex(14, 21)), "1");
    EXPECT_EQ(m->cellCaption(cellIndex(7, 3)), "");
    int blue = 0;
    for (int i = 0; i < kCellCount; ++i) blue += m->cellState(i) == CellState::Die;
    EXPECT_EQ(blue, 18);
}

// A loaded library can hold such positions. Die areas are clipped, not wrapped, so the die at (31,
// 26) shows in rows 26 and 27 of column 31 alone. Erasing it moves the die at row 2000 from slot 2
// to slot 1.
TEST(EditorDrawLevel, DieAreasOutsideTheGridAreClippedAndStillEditable) {
    auto m = makeModel();
    putDie(*m, 1, 'D', 1, 31, 26);   // two columns and one row fall outside
    putDie(*m, 1, 'C', 2, 5, 2000);  // wholly outside
    m->DrawLevel();
    int blue = 0;
    for (int i = 0; i < kCellCount; ++i) blue += m->cellState(i) == CellState::Die;
    EXPECT_EQ(blue, 2);
    EXPECT_EQ(stateAt(*m, 31, 27), CellState::Die);
    m->EmptyClick(DrawMode::Empty);
    click(*m, 31, 27);
    EXPECT_EQ(m->store().dice(1).Count, 1);
    EXPECT_EQ(m->store().dice(1).slot(1).Row, 2000);
    EXPECT_EQ(stateAt(*m, 31, 27), CellState::Empty);
}

}  // namespace
}  // namespace kubbo::test
