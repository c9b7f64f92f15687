// The level record: the byte encoding of one level shared by the library file and the cartridge
// image.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/core/LevelStore.h"
#include "editor/core/RandomSource.h"

namespace kubbo {

using Bytes = std::vector<std::uint8_t>;

// The map section (run bytes and the 0x00 terminator). The walk works on a scratch copy.
Bytes EncodeMap(const TMap& map);

// Type byte (type code + Numb), position low, position high of one die.
void appendDieEntry(Bytes& out, const TDice& die);

// Tileset bytes of the dice 1 ... Count in slot order, without the terminator.
void appendTilesetList(Bytes& out, const TDiceList& dice);

// Dice count, die entries and tileset list without its terminator. With shuffleDice and more than
// one die the entries come out in a shuffled order (99 neighbour swaps).
Bytes EncodeDice(const TDiceList& dice, bool shuffleDice, RandomSource& random);

// The whole library record: map section, count, entries in slot order, tileset list, 0x00.
Bytes encodeLevelRecord(const TMap& map, const TDiceList& dice);

}  // namespace kubbo
