// Level store helpers: clearing and copying levels, the enemy kind table.
#include "editor/core/LevelStore.h"

namespace kubbo {

namespace {

// Holds the enemy table and the helpers that reset or copy a level's map and dice together. The
// table is searched by letter when encoding and by type byte when decoding, and it is indexed
// directly by EnemyKind. Its rows must therefore stay in the order of the enum.
constexpr std::array<EnemyInfo, kEnemyKinds> kEnemies{{
    {EnemyKind::Denden, 'D', 0x10, 1, "Denden"},
    {EnemyKind::Croc, 'C', 0x20, 2, "Croc"},
    {EnemyKind::Glove, 'G', 0x30, 3, "Glove"},
    {EnemyKind::Swab, 'S', 0x40, 4, "Swab"},
    {EnemyKind::Jumper, 'J', 0x50, 5, "Jumper"},
    {EnemyKind::Musti, 'M', 0x60, 6, "Musti"},
    {EnemyKind::Hopper, 'H', 0x70, 7, "Hopper"},
    {EnemyKind::Beetle, 'B', 0x80, 7, "Beetle"},
}};

void blankDice(TDiceList& dice) {
    dice.Count = 0;
    for (TDice& d : dice.Dices) d = TDice{};
}

}  // namespace

void clearLevel(TMap& map, TDiceList& dice) {
    for (auto& column : map.Cells)
        for (auto& code : column)
            if (code != kCodeReserved) code = kCodeEmpty;
    blankDice(dice);
}

void wipeLevel(TMap& map, TDiceList& dice) {
    map = TMap{};
    blankDice(dice);
}

void copyLevel(const TMap& fromMap, const TDiceList& fromDice, TMap& toMap, TDiceList& toDice) {
    toMap = fromMap;
    toDice.Count = fromDice.Count;
    // Target slots past Count keep their old contents, so a copy can still compare unequal to its
    // source.
    for (int s = 1; s <= fromDice.Count && s <= kMaxDice; ++s) toDice.slot(s) = fromDice.slot(s);
}

const EnemyInfo& enemyInfo(EnemyKind kind) {
    return kEnemies[static_cast<int>(kind)];
}

const EnemyInfo* enemyByLetter(char letter) {
    for (const EnemyInfo& e : kEnemies)
        if (e.letter == letter) return &e;
    return nullptr;
}

char letterOfTypeByte(int typeByte) {
    // Only seven values per kind are accepted: 0x20 to 0x26 give 'C', while 0x27 falls between two
    // kinds and gives a space.
    for (const EnemyInfo& e : kEnemies)
        if (typeByte >= e.typeCode && typeByte <= e.typeCode + 6) return e.letter;
    return ' ';
}

}  // namespace kubbo
