// Encoding levels into run bytes, die entries and tileset lists.
#include "editor/core/LevelRecord.h"

#include <algorithm>
#include <array>

namespace kubbo {

namespace {

// Turns a level into bytes: the map becomes run bytes closed by 0x00, and the dice become a count,
// three-byte entries and a list of tilesets. The encoders append to one growing byte vector, so
// the order of the calls is the order in the record. EncodeDice leaves its tileset list open,
// whereas encodeLevelRecord closes it with 0x00. Both limit the dice to slots 1 to 6 through
// usedDice, whatever Count holds.
constexpr int kEmptyRunLimit = 127;
// The largest count that fits the low five bits: 0x80 + 31 is 0x9F, and one more would give 0xA0,
// the start of the vertical wall codes.
constexpr int kWallRunLimit = 31;

int runCode(std::int32_t code) {
    if (code == kCodeWall || code == kCodeBlockTop) return code;
    return kCodeEmpty;  // reserved cells are written as empty ones
}

int usedDice(const TDiceList& dice) {
    return std::clamp(dice.Count, 0, kMaxDice);
}

}  // namespace

Bytes EncodeMap(const TMap& map) {
    TMap scratch = map;  // the walk consumes vertical wall runs in the copy only
    Bytes out;
    int n = 0;
    while (n < kCellCount) {
        const int b = runCode(scratch.at(n));
        const int row = cellRow(n);
        // A wall with another wall right below starts a vertical run, which takes precedence over
        // a horizontal one. Walls in rows 3 to 5 of a column give 0xA3.
        if (b == kCodeWall && row < kRows - 1 && scratch.at(n + kColumns) == kCodeWall) {
            int count = 0;
            for (int r = row; r < kRows && scratch.at(cellIndex(cellCol(n), r)) == kCodeWall; ++r) {
                // Emptied so that the walk, on reaching the lower rows, counts these cells as part
                // of an empty run and does not write the wall twice.
                scratch.at(cellIndex(cellCol(n), r)) = kCodeEmpty;
                ++count;
            }
            out.push_back(static_cast<std::uint8_t>(0xA0 + count));
            n += 1;
            continue;
        }
        const int limit = b == kCodeEmpty ? kEmptyRunLimit : kWallRunLimit;
        int count = 0;
        // Runs ignore row ends and continue into the next row. An empty map of 896 cells gives
        // seven bytes 0x7F, then 0x07 for the remaining seven cells.
        while (n + count < kCellCount && count < limit && runCode(scratch.at(n + count)) == b)
            ++count;
        // Taken before n moves on, since the row of the run's last cell picks the block code:
        // three tops ending in row 25 give 0xC3, in row 26 0xE3.
        const int lastRow = cellRow(n + count - 1);
        n += count;
        if (b == kCodeEmpty)
            out.push_back(static_cast<std::uint8_t>(count));
        else if (b == kCodeWall)
            out.push_back(static_cast<std::uint8_t>(0x80 + count));
        else
            out.push_back(static_cast<std::uint8_t>((lastRow >= 26 ? 0xE0 : 0xC0) + count));
    }
    out.push_back(0x00);
    return out;
}

void appendDieEntry(Bytes& out, const TDice& die) {
    // An unknown letter gets type code 0, leaving only Numb in the type byte. A 'C' with Numb 3 at
    // column 5, row 10 has position 325 and is written as 0x23, 0x45, 0x01.
    const EnemyInfo* info = enemyByLetter(die.Enemy);
    const int typeCode = info ? info->typeCode : 0;
    // Row * 32 + Col of any die the reader can produce fits 16 bits; keep only 16 bits of anything
    // else.
    const auto position =
        static_cast<std::uint16_t>(static_cast<std::int64_t>(die.Row) * kColumns + die.Col);
    out.push_back(static_cast<std::uint8_t>(typeCode + die.Numb));
    out.push_back(static_cast<std::uint8_t>(position & 0xFF));
    out.push_back(static_cast<std::uint8_t>(position >> 8));
}

void appendTilesetList(Bytes& out, const TDiceList& dice) {
    const int count = usedDice(dice);
    auto has = [&](char letter) {
        for (int s = 1; s <= count; ++s)
            if (dice.slot(s).Enemy == letter) return true;
        return false;
    };
    // 'B' adds a 7 for each die, while the letters in kOnce add theirs once at most. Two 'B' dice
    // and two 'H' dice therefore give 7, 7, 7.
    for (int s = 1; s <= count; ++s)
        if (dice.slot(s).Enemy == 'B') out.push_back(7);
    static constexpr std::array<std::pair<char, std::uint8_t>, 7> kOnce{
        {{'H', 7}, {'M', 6}, {'J', 5}, {'S', 4}, {'G', 3}, {'C', 2}, {'D', 1}}};
    for (const auto& [letter, tileset] : kOnce)
        if (has(letter)) out.push_back(tileset);
}

Bytes EncodeDice(const TDiceList& dice, bool shuffleDice, RandomSource& random) {
    const int count = usedDice(dice);
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(count));
    std::array<int, kMaxDice> order{1, 2, 3, 4, 5, 6};
    if (shuffleDice && count > 1) {
        for (int i = 0; i < 99; ++i) {
            // k runs from 1 to count - 1, so the swap touches only the first count places and no
            // unused slot enters the order.
            const int k = 1 + random.draw(count - 1);
            std::swap(order[k - 1], order[k]);
        }
    }
    for (int place = 1; place <= count; ++place) appendDieEntry(out, dice.slot(order[place - 1]));
    appendTilesetList(out, dice);
    return out;
}

Bytes encodeLevelRecord(const TMap& map, const TDiceList& dice) {
    Bytes out = EncodeMap(map);
    const int count = usedDice(dice);
    out.push_back(static_cast<std::uint8_t>(count));
    // Rank is not written; parseLibrary sets it from the entry's place, so the entries must stay
    // in slot order.
    for (int s = 1; s <= count; ++s) appendDieEntry(out, dice.slot(s));
    appendTilesetList(out, dice);
    out.push_back(0x00);
    return out;
}

}  // namespace kubbo
