// The level store: cell maps, dice, dice lists, the copy buffer and the enemy kinds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace kubbo {

inline constexpr int kColumns = 32;
inline constexpr int kRows = 28;
inline constexpr int kCellCount = kColumns * kRows;  // 896
inline constexpr int kLevelSlots = 100;
inline constexpr int kMaxDice = 6;

// Cell codes; no other value is ever stored by the editor itself.
inline constexpr std::int32_t kCodeEmpty = 0;
inline constexpr std::int32_t kCodeWall = 100;
inline constexpr std::int32_t kCodeBlockTop = 101;
inline constexpr std::int32_t kCodeReserved = 1000;

// The hero's start area: columns 15-16, rows 12-14.
inline constexpr int kReservedFirstCol = 15, kReservedLastCol = 16;
inline constexpr int kReservedFirstRow = 12, kReservedLastRow = 14;

inline constexpr int cellIndex(int col, int row) {
    return row * kColumns + col;
}
inline constexpr int cellCol(int index) {
    return index % kColumns;
}
inline constexpr int cellRow(int index) {
    return index / kColumns;
}
inline constexpr bool insideGrid(int col, int row) {
    return col >= 0 && col < kColumns && row >= 0 && row < kRows;
}
// The cell n rows below cell i, wrapping vertically within the same column.
inline constexpr int cellBelow(int index, int n) {
    return (index + kColumns * n) % kCellCount;
}

class TMap {
  public:
    std::array<std::array<std::int32_t, kRows>, kColumns> Cells{};  // [column][row]

    std::int32_t& at(int index) { return Cells[cellCol(index)][cellRow(index)]; }
    std::int32_t at(int index) const { return Cells[cellCol(index)][cellRow(index)]; }
    bool operator==(const TMap&) const = default;
};

class TDice {
  public:
    std::int32_t Rank = 0;
    std::int32_t Numb = 0;
    std::int32_t Col = 0;
    std::int32_t Row = 0;
    char Enemy = ' ';
    bool operator==(const TDice&) const = default;
};

class TDiceList {
  public:
    std::int32_t Count = 0;
    std::array<TDice, kMaxDice> Dices{};  // slot s (1 ... 6) is Dices[s - 1]

    TDice& slot(int s) { return Dices[s - 1]; }
    const TDice& slot(int s) const { return Dices[s - 1]; }
    bool operator==(const TDiceList&) const = default;
};

class TCopyBuffer {
  public:
    std::int32_t Level = 0;
    TMap Map;
    TDiceList Dices;
    bool operator==(const TCopyBuffer&) const = default;
};

// The 100 level slots; level k (1 ... 100) is map k with dice list k.
class LevelStore {
  public:
    std::array<TMap, kLevelSlots> Maps{};
    std::array<TDiceList, kLevelSlots> DiceLists{};

    TMap& map(int level) { return Maps[level - 1]; }
    const TMap& map(int level) const { return Maps[level - 1]; }
    TDiceList& dice(int level) { return DiceLists[level - 1]; }
    const TDiceList& dice(int level) const { return DiceLists[level - 1]; }
    bool operator==(const LevelStore&) const = default;
};

// Reserved cells keep 1000, everything else becomes empty, no dice.
void clearLevel(TMap& map, TDiceList& dice);
// Every code 0 (reserved cells included), no dice.
void wipeLevel(TMap& map, TDiceList& dice);
// Copies the map and Count plus dice 1 ... Count with all their fields.
void copyLevel(const TMap& fromMap, const TDiceList& fromDice, TMap& toMap, TDiceList& toDice);

// The eight enemy kinds in the order of their radio buttons.
enum class EnemyKind { Denden, Croc, Glove, Swab, Jumper, Musti, Hopper, Beetle };
inline constexpr int kEnemyKinds = 8;

struct EnemyInfo {
    EnemyKind kind;
    char letter;
    std::uint8_t typeCode;  // high nibble of the stored type byte
    std::uint8_t tileset;
    const char* caption;
};

const EnemyInfo& enemyInfo(EnemyKind kind);
// The kind of a letter, or nullptr when the letter is none of the eight.
const EnemyInfo* enemyByLetter(char letter);
// The letter a type byte stands for when read back, or a space.
char letterOfTypeByte(int typeByte);

}  // namespace kubbo
