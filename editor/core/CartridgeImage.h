// The 48 KB cartridge image: the patched game program, the pointer tables and the level entries.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "editor/core/LevelRecord.h"
#include "editor/core/LevelStore.h"
#include "editor/core/RandomSource.h"

namespace kubbo {

inline constexpr std::size_t kOriginalSize = 0x8000;  // 32768
inline constexpr std::size_t kImageSize = 0xC000;     // 49152
inline constexpr std::size_t kRebuiltFrom = 0x68DC;
inline constexpr std::size_t kPageSelectRoutine = 0x68E0;
inline constexpr std::size_t kMapPointerTable = 0x6900;
inline constexpr std::size_t kTilesetPointerTable = 0x6B00;
inline constexpr std::size_t kLevelData = 0x6D00;
inline constexpr int kMinimumEntries = 50;

enum class ImageResult { Built, NoLevelWithDice, TooLarge };

struct CartridgeImage {
    ImageResult result = ImageResult::NoLevelWithDice;
    Bytes image;          // kImageSize bytes when result is Built
    int entries = 0;      // level entries written
    std::size_t end = 0;  // offset after the last level entry byte
};

// The first 32768 bytes of the original with everything from 0x68DC on zeroed and the patches
// written. original must hold at least kOriginalSize bytes.
Bytes patchedOriginal(std::span<const std::uint8_t> original);

// Places the levels of order (level numbers, place p at order[p - 1]) from place start on,
// cyclically, skipping levels without dice, until every place was visited once and at least 50
// entries are written. Never writes past the image: a result that would not fit is reported as
// TooLarge.
CartridgeImage buildCartridgeImage(std::span<const std::uint8_t> original, const LevelStore& store,
                                   const std::vector<int>& order, int start, bool shuffleDice,
                                   RandomSource& random);

}  // namespace kubbo
