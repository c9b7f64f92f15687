// Undo and redo of the level commands, and the unsaved-work flag, on the model alone.
#include <functional>
#include <random>

#include "EditorTestSupport.h"

namespace kubbo::test {
namespace {

constexpr int idx(int col, int row) {
    return row * kColumns + col;
}

// Everything an undo must put back.
struct State {
    explicit State(const EditorModel& m)
        : store(std::make_unique<LevelStore>(m.store())),
          levelCount(m.levelCount()),
          selected(m.selectedItem()),
          curLevel(m.CurLevel()),
          copyBuffer(m.copyBuffer()),
          paste(m.pasteEnabled()),
          exchange(m.exchangeEnabled()),
          picture(m.cells()) {}
    bool operator==(const State& o) const {
        return *store == *o.store && levelCount == o.levelCount && selected == o.selected &&
               curLevel == o.curLevel && copyBuffer == o.copyBuffer && paste == o.paste &&
               exchange == o.exchange && picture == o.picture;
    }
    std::unique_ptr<LevelStore> store;
    int levelCount, selected, curLevel;
    TCopyBuffer copyBuffer;
    bool paste, exchange;
    LevelPicture picture;
};

void place(EditorModel& m, DrawMode mode, int col, int row) {
    m.EmptyClick(mode);
    m.CellClick(idx(col, row));
    ASSERT_EQ(m.errorText(), "");
}

void placeDie(EditorModel& m, EnemyKind kind, int col, int row) {
    m.DendenClick(kind);
    m.CellClick(idx(col, row));
    ASSERT_EQ(m.errorText(), "");
}

// Level 1 holds a wall and is memorized; level 2 exists, holds a block and is drawn; item 1 is
// selected.
void twoLevelsOneMemorized(EditorModel& m) {
    place(m, DrawMode::Wall, 3, 4);
    m.BtnMemClick();
    m.BtnNewLevClick();
    m.setSelectedItem(1);
    m.BtnDrawClick();
    place(m, DrawMode::Block, 8, 8);
}

struct CommandCase {
    const char* name;  // what the menu names
    std::function<void(EditorModel&)> setUp;
    std::function<void(EditorModel&)> command;
    std::function<void(const EditorModel&)> checkAfter;
};

TEST(Undo, EachCommandIsUndoneAndRedoneExactly) {
    const CommandCase cases[] = {
        {"Place Wall", [](EditorModel&) {}, [](EditorModel& m) { place(m, DrawMode::Wall, 3, 4); },
         [](const EditorModel& m) { EXPECT_EQ(m.store().map(1).at(idx(3, 4)), kCodeWall); }},
        {"Erase", [](EditorModel& m) { place(m, DrawMode::Wall, 3, 4); },
         [](EditorModel& m) { place(m, DrawMode::Empty, 3, 4); },
         [](const EditorModel& m) { EXPECT_EQ(m.store().map(1).at(idx(3, 4)), kCodeEmpty); }},
        {"Place Block", [](EditorModel& m) { place(m, DrawMode::Wall, 5, 6); },
         [](EditorModel& m) { place(m, DrawMode::Block, 5, 5); },
         [](const EditorModel& m) {
             EXPECT_EQ(m.store().map(1).at(idx(5, 5)), kCodeBlockTop);
             EXPECT_EQ(m.store().map(1).at(idx(5, 6)), kCodeEmpty);
         }},
        {"Place Swab", [](EditorModel& m) { placeDie(m, EnemyKind::Denden, 2, 3); },
         [](EditorModel& m) { placeDie(m, EnemyKind::Swab, 20, 3); },
         [](const EditorModel& m) { EXPECT_EQ(m.store().dice(1).Count, 2); }},
        {"Erase", [](EditorModel& m) { placeDie(m, EnemyKind::Croc, 2, 3); },
         [](EditorModel& m) { place(m, DrawMode::Empty, 3, 4); },
         [](const EditorModel& m) { EXPECT_EQ(m.store().dice(1).Count, 0); }},
        {"New Level", [](EditorModel&) {}, [](EditorModel& m) { m.BtnNewLevClick(); },
         [](const EditorModel& m) { EXPECT_EQ(m.levelCount(), 2); }},
        {"Clear Level", twoLevelsOneMemorized, [](EditorModel& m) { m.BtnClearClick(); },
         [](const EditorModel& m) { EXPECT_EQ(m.store().map(2).at(idx(8, 8)), kCodeEmpty); }},
        {"Paste Level", twoLevelsOneMemorized, [](EditorModel& m) { m.BtnPasteClick(); },
         [](const EditorModel& m) {
             EXPECT_EQ(m.store().map(2).at(idx(3, 4)), kCodeWall);
             EXPECT_EQ(m.store().map(2).at(idx(8, 8)), kCodeEmpty);
         }},
        {"Exchange Level", twoLevelsOneMemorized, [](EditorModel& m) { m.BtnExchangeClick(); },
         [](const EditorModel& m) {
             EXPECT_EQ(m.store().map(1).at(idx(8, 8)), kCodeBlockTop);
             EXPECT_EQ(m.store().map(2).at(idx(3, 4)), kCodeWall);
             EXPECT_FALSE(m.pasteEnabled());
         }},
        {"Random Dice",
         [](EditorModel& m) {
             putDie(m, 1, 'D', 1, 2, 3);
             putDie(m, 1, 'C', 2, 20, 3);
             m.setDrawLevRand(true);
             m.DrawLevel();
         },
         [](EditorModel& m) { m.BtnDrawClick(); },
         [](const EditorModel& m) { EXPECT_EQ(m.store().dice(1).slot(1).Enemy, 'C'); }},
        {"Place Wall",  // a drag over three cells
         [](EditorModel& m) { m.EmptyClick(DrawMode::Wall); },
         [](EditorModel& m) {
             m.beginStroke();
             for (int col = 3; col <= 5; ++col) m.CellClick(idx(col, 4));
             m.endStroke();
         },
         [](const EditorModel& m) { EXPECT_EQ(m.store().map(1).at(idx(5, 4)), kCodeWall); }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeModel();
        c.setUp(*m);
        const State before(*m);
        c.command(*m);
        EXPECT_EQ(m->errorText(), "");
        c.checkAfter(*m);
        const State after(*m);
        ASSERT_TRUE(m->canUndo());
        EXPECT_EQ(m->undoName(), c.name);
        ASSERT_TRUE(m->undo());
        EXPECT_TRUE(State(*m) == before);
        EXPECT_EQ(m->redoName(), c.name);
        ASSERT_TRUE(m->redo());
        EXPECT_TRUE(State(*m) == after);
        c.checkAfter(*m);
    }
}

TEST(Undo, RefusalsAndPlainDrawingRecordNothing) {
    auto m = makeModel();
    m->EmptyClick(DrawMode::Wall);
    m->CellClick(idx(15, 12));  // the hero's start area
    EXPECT_EQ(m->errorText(), msg::kReserved);
    m->BtnDrawClick();
    m->BtnMemClick();
    EXPECT_FALSE(m->canUndo());
    EXPECT_FALSE(m->undo());
    EXPECT_FALSE(m->modified());
}

TEST(Undo, UndoDrawsTheLevelItChangedAndKeepsALaterMemorize) {
    auto m = makeModel();
    m->BtnNewLevClick();
    m->setSelectedItem(1);
    m->BtnDrawClick();
    place(*m, DrawMode::Wall, 3, 4);  // on level 2
    m->setSelectedItem(0);
    m->BtnDrawClick();
    m->BtnMemClick();
    ASSERT_EQ(m->CurLevel(), 1);
    ASSERT_TRUE(m->undo());
    EXPECT_EQ(m->CurLevel(), 2);
    EXPECT_EQ(m->selectedItem(), 1);
    EXPECT_EQ(m->cellState(idx(3, 4)), CellState::Empty);
    EXPECT_TRUE(m->pasteEnabled());  // Memorize level is no command
    EXPECT_EQ(m->copyBuffer().Level, 1);
}

TEST(Undo, ANewCommandDropsTheRedoList) {
    auto m = makeModel();
    place(*m, DrawMode::Wall, 1, 1);
    place(*m, DrawMode::Wall, 2, 1);
    m->undo();
    place(*m, DrawMode::Wall, 9, 9);
    EXPECT_FALSE(m->canRedo());
    m->undo();
    m->undo();
    EXPECT_FALSE(m->canUndo());
    EXPECT_EQ(m->store().map(1).at(idx(1, 1)), kCodeEmpty);
    EXPECT_EQ(m->store().map(1).at(idx(2, 1)), kCodeEmpty);
}

TEST(Undo, ModifiedFollowsTheLastSaveOrLoad) {
    ScratchDir dir;
    const std::string lib = dir.path("a.lib");
    auto m = makeModel();
    EXPECT_FALSE(m->modified());
    placeDie(*m, EnemyKind::Denden, 2, 3);
    EXPECT_TRUE(m->modified());
    m->undo();
    EXPECT_FALSE(m->modified());  // back to what it was
    m->redo();
    ASSERT_TRUE(m->BtnSaveClick(lib).ok);
    EXPECT_FALSE(m->modified());
    place(*m, DrawMode::Wall, 9, 9);
    EXPECT_TRUE(m->modified());
    m->undo();
    m->undo();
    EXPECT_TRUE(m->modified());
    // A new command after undoing past the save can never lead back to it.
    place(*m, DrawMode::Wall, 9, 9);
    m->undo();
    EXPECT_TRUE(m->modified());

    ASSERT_TRUE(m->BtnLoadClick(lib).ok);
    EXPECT_FALSE(m->modified());
    EXPECT_FALSE(m->canUndo());
    EXPECT_FALSE(m->canRedo());
}

TEST(Undo, DrawnLevelsWithoutDiceStayUnsavedAndTheSaveSaysSo) {
    ScratchDir dir;
    const std::string lib = dir.path("a.lib");
    auto m = makeModel();
    place(*m, DrawMode::Wall, 9, 9);
    ASSERT_TRUE(m->BtnSaveClick(lib).ok);
    // The file holds no level: the walls are still only in the editor.
    EXPECT_TRUE(m->modified());
    EXPECT_EQ(m->errorText(), "1 level was not saved: it has no dice.");

    placeDie(*m, EnemyKind::Denden, 2, 3);
    ASSERT_TRUE(m->BtnSaveClick(lib).ok);
    EXPECT_FALSE(m->modified());
    EXPECT_EQ(m->errorText(), "");

    // Empty levels (and the start area every level has) are nothing to lose.
    m->BtnNewLevClick();
    m->BtnNewLevClick();
    ASSERT_TRUE(m->BtnSaveClick(lib).ok);
    EXPECT_FALSE(m->modified());
    EXPECT_EQ(m->errorText(), "");
    m->setSelectedItem(1);
    m->BtnDrawClick();
    place(*m, DrawMode::Block, 4, 4);
    m->setSelectedItem(2);
    m->BtnDrawClick();
    place(*m, DrawMode::Wall, 5, 5);
    ASSERT_TRUE(m->BtnSaveClick(lib).ok);
    EXPECT_TRUE(m->modified());
    EXPECT_EQ(m->errorText(), "2 levels were not saved: they have no dice.");
    m->BtnClearClick();  // level 3
    m->setSelectedItem(1);
    m->BtnDrawClick();
    m->BtnClearClick();
    ASSERT_TRUE(m->BtnSaveClick(lib).ok);
    EXPECT_FALSE(m->modified());
}

// Random edits of every kind, with refusals, selections and memorizing in between.
void randomEdit(EditorModel& m, std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    switch (pick(12)) {
        case 0:
            m.BtnNewLevClick();
            break;
        case 1:
            m.BtnClearClick();
            break;
        case 2:
            m.BtnMemClick();
            break;
        case 3:
            m.BtnPasteClick();
            break;
        case 4:
            m.BtnExchangeClick();
            break;
        case 5:
            m.setSelectedItem(pick(m.levelCount() + 1) - 1);
            m.setDrawLevRand(pick(2) == 0);
            m.BtnDrawClick();
            break;
        case 6:
            m.setSelectedItem(pick(m.levelCount()));
            break;
        case 7: {
            m.beginStroke();
            const int col = pick(kColumns), row = pick(kRows);
            for (int k = 0; k < 1 + pick(6); ++k) m.CellClick(idx((col + k) % kColumns, row));
            m.endStroke();
            break;
        }
        default:
            if (pick(3) == 0) {
                m.setEnumb(1 + pick(6));
                m.setErank(1 + pick(6));
                m.DendenClick(static_cast<EnemyKind>(pick(kEnemyKinds)));
            } else {
                m.EmptyClick(static_cast<DrawMode>(pick(3)));
            }
            m.CellClick(pick(kCellCount));
    }
}

TEST(Undo, RandomEditsUndoneEntirelyGiveTheStartingStore) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto m = makeModel(seed);
        const LevelStore start = m->store();
        const int startCount = m->levelCount();
        int commands = 0;
        for (int step = 0; step < 250; ++step) randomEdit(*m, rng);
        const LevelStore end = m->store();
        const int endCount = m->levelCount();
        while (m->undo()) ++commands;
        ASSERT_GT(commands, 0);
        EXPECT_TRUE(m->store() == start);
        EXPECT_EQ(m->levelCount(), startCount);
        EXPECT_FALSE(m->modified());
        while (m->redo()) --commands;
        EXPECT_EQ(commands, 0);
        EXPECT_TRUE(m->store() == end);
        EXPECT_EQ(m->levelCount(), endCount);
    }
}

}  // namespace
}  // namespace kubbo::test
