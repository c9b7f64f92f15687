// Text dump of the levels of the list.
#include "editor/core/LevelDump.h"

#include <algorithm>
#include <cctype>

namespace kubbo {

namespace {

// Builds the text level by level: paintLevel fills one picture that is reused for the whole list,
// the cells are printed from it row by row, and the dice follow from the list itself. The picture
// decides almost every character, but the raw map code is still needed to tell a block's top from
// its lower cells. A blank die letter becomes '?' in both places, so a die line keeps its six
// space-separated values.
char shown(char letter) {
    return letter == ' ' ? '?' : letter;
}

char cellChar(const PaintedCell& cell, std::int32_t code) {
    switch (cell.state) {
        case CellState::Empty:
            return '.';
        case CellState::Wall:
            return '#';
        case CellState::Reserved:
            return 'S';
        case CellState::Block:
            // All three cells of a block have the same state; with 101 stored at row 5, row 5
            // prints '=' and rows 6 and 7, holding other codes, print '|'.
            return code == kCodeBlockTop ? '=' : '|';
        case CellState::Die:
            return static_cast<char>(
                std::tolower(static_cast<unsigned char>(shown(cell.dieLetter))));
    }
    return '.';
}

}  // namespace

std::string dumpLevels(const EditorModel& model) {
    std::string out;
    LevelPicture picture;
    for (int level = 1; level <= model.levelCount(); ++level) {
        const TMap& map = model.store().map(level);
        const TDiceList& dice = model.store().dice(level);
        paintLevel(map, dice, picture);
        out += "Level " + std::to_string(level) + "\n";
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kColumns; ++col)
                out += cellChar(picture[cellIndex(col, row)], map.Cells[col][row]);
            out += '\n';
        }
        // Count is clamped because slot() does no range check of its own.
        for (int s = 1; s <= std::clamp(dice.Count, 0, kMaxDice); ++s) {
            const TDice& d = dice.slot(s);
            out += "die " + std::to_string(s) + " " + shown(d.Enemy) + " " +
                   std::to_string(d.Numb) + " " + std::to_string(d.Col) + " " +
                   std::to_string(d.Row) + " " + std::to_string(d.Rank) + "\n";
        }
        out += '\n';
    }
    return out;
}

}  // namespace kubbo
