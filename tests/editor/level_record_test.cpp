// The level record: run bytes of the map section, die entries, tileset lists and the dice part.
#include <algorithm>
#include <functional>

#include "EditorTestSupport.h"
#include "editor/core/LevelRecord.h"
#include "editor/core/LibraryReader.h"

namespace kubbo::test {
namespace {

// Runs of empty cells as the encoder writes them: 127 at most per byte.
Bytes empties(int n) {
    // 896 cells give seven bytes 0x7F and one 0x07, and 200 cells give 0x7F 0x49. Zero cells give
    // no byte at all, since a 0x00 would end the map.
    Bytes out;
    for (; n > 127; n -= 127) out.push_back(0x7F);
    if (n > 0) out.push_back(static_cast<std::uint8_t>(n));
    return out;
}

// Lets an expected record be written as its parts, in the order in which the encoder puts them
// out.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct MapCase {
    const char* name;
    std::function<void(TMap&)> fill;
    Bytes expected;
};

// The encoder walks the cells row by row. The upper bits of a byte name the kind of run and the
// lower five its length: 0x80 for walls in a row, 0xA0 for walls in a column, 0xC0 for block tops,
// 0xE0 for block tops that end in row 26. A byte below 0x80 is a run of empty cells.
TEST(LevelRecordMap, RunBytes) {
    const MapCase cases[] = {
        {"empty map", [](TMap&) {}, cat({empties(896), {0x00}})},
        {"reserved cells are empty",
         [](TMap& m) { m.Cells[15][12] = m.Cells[16][14] = kCodeReserved; },
         cat({empties(896), {0x00}})},
        {"wall column rows 5-9 is one vertical run",
         [](TMap& m) {
             // The run byte 0xA5 stands at the top wall, after 5 * 32 + 3 = 163 empty cells. The
             // four walls below it are then done and count as empty, so the other 732 cells form
             // one stretch.
             for (int r = 5; r <= 9; ++r) m.Cells[3][r] = kCodeWall;
         },
         cat({empties(5 * 32 + 3), {0xA5}, empties(896 - (5 * 32 + 4)), {0x00}})},
        {"a wall in row 27 is never a vertical run",
         [](TMap& m) {
             // Both walls are written as rows of length 1. Between them lie 27 * 32 - 1 = 863
             // empty cells, and 27 follow the second.
             m.Cells[4][27] = kCodeWall;
             m.Cells[4][0] = kCodeWall;
         },
         cat({empties(4), {0x81}, empties(27 * 32 - 1), {0x81}, empties(27), {0x00}})},
        {"full row 27 of walls",
         [](TMap& m) {
             // 32 walls exceed the 31 that five bits can hold, so the row takes two bytes. No
             // empty cells follow, because this is the last row.
             for (auto& c : m.Cells) c[27] = kCodeWall;
         },
         cat({empties(27 * 32), {0x9F, 0x81, 0x00}})},
        {"200 empty cells then a wall", [](TMap& m) { m.at(200) = kCodeWall; },
         cat({{0x7F, 0x49, 0x81}, empties(695), {0x00}})},
        {"block tops in row 26",
         [](TMap& m) {
             for (int c = 2; c <= 4; ++c) m.Cells[c][26] = kCodeBlockTop;
         },
         cat({empties(26 * 32 + 2), {0xE3}, empties(896 - (26 * 32 + 5)), {0x00}})},
        {"block tops in row 25",
         [](TMap& m) {
             for (int c = 2; c <= 4; ++c) m.Cells[c][25] = kCodeBlockTop;
         },
         cat({empties(25 * 32 + 2), {0xC3}, empties(896 - (25 * 32 + 5)), {0x00}})},
        {"block run ending in row 26",
         [](TMap& m) {
             // The three cells are 830 to 832: two at the end of row 25 and the first of row 26.
             // The run is not split at the row end, and its last cell decides the code 0xE3.
             for (int i = 26 * 32 - 2; i < 26 * 32 + 1; ++i) m.at(i) = kCodeBlockTop;
         },
         cat({empties(26 * 32 - 2), {0xE3}, empties(896 - (26 * 32 + 1)), {0x00}})},
        {"wall run crosses a row end and stops at 31",
         [](TMap& m) {
             for (int i = 20; i < 52; ++i) m.at(i) = kCodeWall;
         },
         cat({empties(20), {0x9F, 0x81}, empties(896 - 52), {0x00}})},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMap map;
        c.fill(map);
        // Column runs need a mark for walls already written. This copy shows that such marks never
        // reach the caller's map.
        const TMap before = map;
        EXPECT_EQ(EncodeMap(map), c.expected);
        EXPECT_EQ(map.Cells, before.Cells);  // the walk works on a copy
    }
}

TEST(LevelRecord, OneDendenOnAnEmptyMapIsFifteenBytes) {
    auto m = makeModel();
    putDie(*m, 1, 'D', 1, 0, 0);
    m->DrawLevel();  // level 1 holds its reserved codes, which are written as empty
    // The reserved cells of the start area fall into the empty runs, so the 896 cells need just
    // eight bytes.
    EXPECT_EQ(m->WriteLibLevel(1), (Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x07, 0x00,
                                          0x01, 0x11, 0x00, 0x00, 0x01, 0x00}));
}

struct TilesetCase {
    const char* letters;
    Bytes expected;
};

// The lists run from high to low. Two D give a single 1 and the X adds nothing, but 7 may stand in
// a list more than once.
TEST(LevelRecord, TilesetListsAndDieEntries) {
    const TilesetCase cases[] = {
        {"BHB", {7, 7, 7}}, {"SJMHBB", {7, 7, 7, 6, 5, 4}},
        {"DCG", {3, 2, 1}}, {"DDS", {4, 1}},
        {"H", {7}},         {"CGX", {3, 2}},
    };
    for (const TilesetCase& c : cases) {
        SCOPED_TRACE(c.letters);
        TDiceList dice;
        for (const char* l = c.letters; *l; ++l) {
            ++dice.Count;
            // Slots count from 1, so Count is raised first and then names the free slot. The
            // fields are rank, number, column, row and letter.
            dice.slot(dice.Count) = TDice{dice.Count, 2, dice.Count, dice.Count, *l};
        }
        Bytes list;
        appendTilesetList(list, dice);
        EXPECT_EQ(list, c.expected);
        const Bytes record = encodeLevelRecord(TMap{}, dice);
        // The list is the last part of a record, followed only by the closing zero, so it can be
        // compared from the end whatever the length of the map.
        const Bytes tail(record.end() - static_cast<long>(c.expected.size()) - 1, record.end());
        EXPECT_EQ(tail, cat({c.expected, {0x00}}));
    }
    Bytes entry;
    appendDieEntry(entry, TDice{1, 5, 29, 25, 'B'});
    // The upper half of the first byte is the type and the lower half the number. The position is
    // row * 32 + column = 829 = 0x033D, written low byte first.
    EXPECT_EQ(entry, (Bytes{0x85, (25 * 32 + 29) & 0xFF, (25 * 32 + 29) >> 8}));
    entry.clear();
    // Row 2047 is far outside the map, but 2047 * 32 + 7 = 65511 still fits 16 bits and is written
    // unchanged.
    appendDieEntry(entry, TDice{1, 3, 7, 2047, ' '});  // a blank letter has type code 0
    EXPECT_EQ(entry, (Bytes{0x03, 0xE7, 0xFF}));
}

// The shuffle may change only the order of the die entries; the count before them and the tilesets
// after them stay the same.
TEST(LevelRecord, DiceShuffleReordersEntriesButNotTheTilesets) {
    TDiceList dice;
    const std::string letters = "DCSM";
    for (int s = 1; s <= 4; ++s) dice.slot(s) = TDice{s, s, 4 * s, s, letters[s - 1]};
    dice.Count = 4;
    SeededRandom random(3);
    const Bytes plain = EncodeDice(dice, false, random);
    const Bytes shuffled = EncodeDice(dice, true, random);
    // One count byte, four entries of three bytes and four tilesets. The closing zero is not part
    // of what EncodeDice returns, so the tilesets start at index 13.
    ASSERT_EQ(plain.size(), 1u + 12 + 4);
    ASSERT_EQ(shuffled.size(), plain.size());
    EXPECT_EQ(shuffled[0], 4);
    EXPECT_EQ(Bytes(shuffled.begin() + 13, shuffled.end()), Bytes(plain.begin() + 13, plain.end()));
    std::vector<Bytes> a, b;
    // Cuts both results into their entries, so that an entry torn apart by the shuffle would show
    // as a difference after sorting.
    for (int k = 0; k < 4; ++k) {
        a.emplace_back(plain.begin() + 1 + 3 * k, plain.begin() + 4 + 3 * k);
        b.emplace_back(shuffled.begin() + 1 + 3 * k, shuffled.begin() + 4 + 3 * k);
    }
    EXPECT_NE(a, b);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

// Random maps of walls and block tops must read back exactly as they were written.
TEST(LevelRecord, MapsReadBackAsWritten) {
    // The fixed seed makes the 200 maps the same in each run, so a failing trial number can be
    // repeated.
    SplitMixGenerator gen;
    gen.seed(42);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        TMap map;
        const int density = 1 + gen.below(6);
        for (int i = 0; i < kCellCount; ++i) {
            const int roll = gen.below(10);
            // At the lowest density only a roll of 0 fills a cell, which gives block tops alone.
            // At density 6 the rolls 0 and 3 give block tops and 1, 2, 4 and 5 give walls.
            if (roll < density) map.at(i) = roll % 3 == 0 ? kCodeBlockTop : kCodeWall;
        }
        TDiceList dice;
        dice.Count = 1;
        dice.slot(1) = TDice{1, 1, 0, 0, 'D'};
        const Bytes record = encodeLevelRecord(map, dice);
        LevelStore store;
        // The count may be above 1, because the zero fill behind the record reads as further empty
        // levels. Only level 1 is compared.
        ASSERT_GE(parseLibrary(record, store), 1);
        EXPECT_EQ(store.map(1).Cells, map.Cells);
    }
}

}  // namespace
}  // namespace kubbo::test
