// EditorModel: the grid click, the placement rules and the full redraw.
#include <algorithm>
#include <array>

#include "editor/core/EditorModel.h"

namespace kubbo {

void EditorModel::EmptyClick(DrawMode mode) {
    error_.clear();
    // Enemy is turned away because that mode also needs a kind; DendenClick sets the two together.
    if (mode != DrawMode::Enemy) mode_ = mode;
}

void EditorModel::DendenClick(EnemyKind kind) {
    error_.clear();
    mode_ = DrawMode::Enemy;
    enemy_ = kind;
}

void EditorModel::UpDown1Click() {
    error_.clear();
}
void EditorModel::EdtErankClick() {
    error_.clear();
}
void EditorModel::setEnumb(int value) {
    enumb_ = std::clamp(value, 1, 6);
}
void EditorModel::setErank(int value) {
    erank_ = std::clamp(value, 1, 6);
}

void EditorModel::CellClick(int index) {
    if (index < 0 || index >= kCellCount) return;
    // Opened before any change so the levels are compared from their state before the click.
    // Inside a stroke it only nests, and the stroke's own bracket records the command.
    const CommandScope command(*this, cellCommandName());
    const int col = cellCol(index), row = cellRow(index);
    // The decision rests on the painted picture, not the map: a block's two lower cells hold
    // kCodeEmpty in the map, so only the picture tells them from free cells. That is why each
    // click ends with DrawLevel, which makes the picture current for the next one.
    const CellState s = picture_[index].state;
    error_.clear();
    switch (mode_) {
        case DrawMode::Empty:
            if (s == CellState::Wall)
                curMap().at(index) = kCodeEmpty;
            else if (s == CellState::Block)
                RemoveBlock(FindBlockTop(index));
            else if (s == CellState::Die)
                DeleteDie(FindDieAt(col, row));
            else if (s == CellState::Reserved)
                error_ = msg::kReserved;
            break;
        case DrawMode::Wall:
            if (s == CellState::Empty) {
                if (WallAllowed(col, row))
                    curMap().at(index) = kCodeWall;
                else
                    error_ = msg::kWallRightOfDie;
            } else if (s == CellState::Block) {
                // The block goes first. If the clicked cell is its top, removing the block after
                // writing the wall would erase the wall again.
                RemoveBlock(FindBlockTop(index));
                curMap().at(index) = kCodeWall;
            } else if (s == CellState::Die) {
                error_ = msg::kWallOnDie;
            } else if (s == CellState::Reserved) {
                error_ = msg::kReserved;
            }
            break;
        case DrawMode::Block:
            if (!CanPlaceBlock(index)) {
                error_ = msg::kBlockError;
            } else if (!BlockAllowed(col, row)) {
                error_ = msg::kBlockRightOfDie;
            } else {
                curMap().at(index) = kCodeBlockTop;
                // Only the top cell carries a code. Clearing the two below drops any walls the
                // block covers and lets FindBlockTop climb over them to the top.
                curMap().at(cellBelow(index, 1)) = kCodeEmpty;
                curMap().at(cellBelow(index, 2)) = kCodeEmpty;
            }
            break;
        case DrawMode::Enemy:
            if (!CanPlaceDie(index))
                error_ = msg::kDieError;
            else if (curDice().Count >= kMaxDice)
                error_ = msg::kMaxDice;
            else
                AddDie(col, row);
            break;
    }
    DrawLevel();
}

// Walls count as free here because the block overwrites them; dice, other blocks and reserved
// cells do not.
bool EditorModel::CanPlaceBlock(int i) const {
    for (int n = 0; n < 3; ++n) {
        const int cell = cellBelow(i, n);
        if (!cellIs(cell, CellState::Empty) && !cellIs(cell, CellState::Wall)) return false;
    }
    return true;
}

namespace {

// The column whose right neighbour column (wrapping) is col.
int columnLeftOfNeighbour(int col) {
    // A die is three columns wide, so the die touching col from the left starts three columns
    // before it. Column 10 gives 7, and column 0 gives -3 + 32 = 29, whose die covers 29 to 31 and
    // has column 0 as its right neighbour.
    const int c = col - 3;
    return c < 0 ? c + kColumns : c;
}

}  // namespace

bool EditorModel::BlockAllowed(int col, int row) const {
    const TDiceList& dice = curDice();
    for (int s = 1; s <= std::min(dice.Count, kMaxDice); ++s) {
        const TDice& d = dice.slot(s);
        if (columnLeftOfNeighbour(col) != d.Col) continue;
        // Block and die are both three rows high, so they share a row when their tops are at most
        // two apart: a block at row 10 is refused for die tops 8 to 12. Rows past the last one
        // wrap, so 29 is compared as 1.
        for (int r = row - 2; r <= row + 2; ++r)
            if (d.Row == (r > kRows - 1 ? r - kRows : r)) return false;
    }
    return true;
}

bool EditorModel::WallAllowed(int col, int row) const {
    const TDiceList& dice = curDice();
    for (int s = 1; s <= std::min(dice.Count, kMaxDice); ++s) {
        const TDice& d = dice.slot(s);
        // A wall is one cell high, so only the die's own three rows matter: a die at row 10
        // refuses walls in rows 10 to 12. The sum is widened so that a very large Row cannot
        // overflow.
        if (columnLeftOfNeighbour(col) == d.Col && d.Row <= row &&
            static_cast<long long>(d.Row) + 2 >= row)
            return false;
    }
    return true;
}

int EditorModel::FindBlockTop(int i) const {
    // A block cell's top is at most two rows up; the bound keeps a full empty column from looping.
    int cell = i;
    for (int step = 0; step < kRows && curMap().at(cell) == kCodeEmpty; ++step)
        cell = (cell - kColumns + kCellCount) % kCellCount;
    // Going up from row 0 wraps to the last row: cell 5 becomes 5 - 32 + 896 = 869, which is row
    // 27, column 5.
    return cell;
}

void EditorModel::RemoveBlock(int top) {
    // The lower two cells already hold the empty code in the map, so only the top is cleared
    // there, while the picture has to be cleared for all three.
    curMap().at(top) = kCodeEmpty;
    for (int n = 0; n < 3; ++n) {
        PaintedCell& cell = picture_[cellBelow(top, n)];
        cell.state = CellState::Empty;
    }
}

bool EditorModel::CanPlaceDie(int i) const {
    const int col = cellCol(i), row = cellRow(i);
    // Unlike a block, a die may not wrap round an edge: its top-left cell can be at most row 25,
    // column 29.
    if (row >= kRows - 2 || col >= kColumns - 2) return false;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (!cellIs(cellIndex(col + x, row + y), CellState::Empty)) return false;
    // The column right of the die must be empty too, the same rule BlockAllowed and WallAllowed
    // keep from the other side. For a die at column 29 that column is 0.
    const int right = col + 3 == kColumns ? 0 : col + 3;
    for (int y = 0; y < 3; ++y)
        if (!cellIs(cellIndex(right, row + y), CellState::Empty)) return false;
    return true;
}

void EditorModel::AddDie(int col, int row) {
    const char letter = enemyInfo(enemy_).letter;
    if (!TilesetsAllow(letter)) {
        error_ = msg::kTilesets;
        return;
    }
    TDiceList& dice = curDice();
    if (dice.Count >= kMaxDice) return;  // CellClick refuses this first
    // MakeDieSlot shifts dice according to the old Count, so Count may only grow afterwards.
    const int slot = MakeDieSlot(erank_);
    ++dice.Count;
    TDice& d = dice.slot(slot);
    // The wanted rank only picks the place in the list; the die then takes its slot number. With
    // one die of rank 1 and a wanted rank of 5, the new die gets slot 2 and rank 2.
    d.Rank = slot;
    d.Numb = enumb_;
    d.Col = col;
    d.Row = row;
    d.Enemy = letter;
    // Pushes equal ranks apart in one pass. Inserting rank 2 into 1, 2, 3 gives 1, 2, 2, 3, which
    // becomes 1, 2, 3, 4.
    for (int s = 2; s <= dice.Count; ++s)
        if (dice.slot(s).Rank == dice.slot(s - 1).Rank) dice.slot(s).Rank += 1;
}

int EditorModel::MakeDieSlot(int rank) {
    TDiceList& dice = curDice();
    // Works from the end so that each die is copied up before its slot is overwritten. A die of
    // equal rank also moves, so the new one lands in front of it. An empty list gives slot 1, and
    // Count is left to the caller.
    for (int k = std::min(dice.Count, kMaxDice - 1); k >= 1; --k) {
        if (dice.slot(k).Rank < rank) return k + 1;
        dice.slot(k + 1) = dice.slot(k);
    }
    return 1;
}

int EditorModel::FindDieAt(int col, int row) const {
    const TDiceList& dice = curDice();
    for (int k = std::min(dice.Count, kMaxDice); k >= 1; --k) {
        const TDice& d = dice.slot(k);
        if (d.Col <= col && col <= static_cast<long long>(d.Col) + 2 && d.Row <= row &&
            row <= static_cast<long long>(d.Row) + 2)
            return k;
    }
    // Slots count from 1, so 0 means no die; DeleteDie ignores it.
    return 0;
}

void EditorModel::DeleteDie(int k) {
    TDiceList& dice = curDice();
    if (k < 1 || k > dice.Count || dice.Count > kMaxDice) return;
    --dice.Count;
    for (int s = k; s <= dice.Count; ++s) {
        TDice& to = dice.slot(s);
        const TDice& from = dice.slot(s + 1);
        to.Enemy = from.Enemy;
        to.Col = from.Col;
        to.Row = from.Row;
        to.Numb = from.Numb;
        // Dice behind the gap are renumbered to their slots: deleting the second of ranks 1, 2, 3,
        // 4 leaves 1, 2, 3.
        to.Rank = s;
    }
}

bool EditorModel::HasEnemy(char letter) const {
    const TDiceList& dice = curDice();
    for (int s = 1; s <= std::min(dice.Count, kMaxDice); ++s)
        if (dice.slot(s).Enemy == letter) return true;
    return false;
}

int EditorModel::CountTilesets(char letter) const {
    // Letters in one string share a group and count once. Adding B to a level with H and M gives
    // 2, not 3.
    static constexpr std::array<const char*, 7> kGroups{"HB", "M", "J", "S", "G", "C", "D"};
    int groups = 0;
    for (const char* group : kGroups) {
        bool contained = false;
        for (const char* l = group; *l; ++l) contained = contained || wouldContain(*l, letter);
        if (contained) ++groups;
    }
    return groups;
}

bool EditorModel::TilesetsAllow(char letter) const {
    // The limits apply only when D and S would both be present. G then lowers the limit from 5
    // groups to 4 and rules out J: with D, S, G and M present, C would make 5 and is refused, but
    // with J in place of G it is allowed.
    if (!(wouldContain('D', letter) && wouldContain('S', letter))) return true;
    if (wouldContain('G', letter)) return CountTilesets(letter) <= 4 && !wouldContain('J', letter);
    return CountTilesets(letter) <= 5;
}

void EditorModel::DrawLevel() {
    // The reserved codes go into the stored level itself, so a cleared or pasted level gets its
    // start area back. This has to precede paintLevel, which reads the map.
    TMap& map = curMap();
    for (int col = kReservedFirstCol; col <= kReservedLastCol; ++col)
        for (int row = kReservedFirstRow; row <= kReservedLastRow; ++row)
            map.Cells[col][row] = kCodeReserved;
    paintLevel(map, curDice(), picture_);
}

}  // namespace kubbo
