// Building the cartridge image from the original game image and the level store.
#include "editor/core/CartridgeImage.h"

#include <algorithm>
#include <array>

namespace kubbo {

namespace {

struct Patch {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

constexpr std::uint8_t lo(std::size_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
constexpr std::uint8_t hi(std::size_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

const std::array<Patch, 5>& patches() {
    // The patched loads take each table's address less 2.
    constexpr std::size_t kMapPointers = kMapPointerTable - 2;
    constexpr std::size_t kTilesetPointers = kTilesetPointerTable - 2;
    static const std::array<Patch, 5> table{{
        {0x0003, {0x31, 0xF0, 0xDF}},                                      // LD SP,0xDFF0
        {0x0078, {0xCD, lo(kPageSelectRoutine), hi(kPageSelectRoutine)}},  // CALL routine
        {0x0E54, {0x11, lo(kMapPointers), hi(kMapPointers)}},              // LD DE,map ptrs
        {0x157E, {0x11, lo(kTilesetPointers), hi(kTilesetPointers)}},      // LD DE,tileset ptrs
        {kPageSelectRoutine, {0x3E, 0x02, 0x32, 0xFF, 0xFF, 0x21, 0x00, 0xC0, 0xC9}},  // page 2
    }};
    return table;
}

constexpr int kPointerEntries = (kTilesetPointerTable - kMapPointerTable) / 2;

void putWord(Bytes& image, std::size_t offset, std::size_t value) {
    image[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

Bytes patchedOriginal(std::span<const std::uint8_t> original) {
    Bytes image(kImageSize, 0);
    std::copy_n(original.begin(), kRebuiltFrom, image.begin());
    for (const Patch& p : patches())
        std::copy(p.bytes.begin(), p.bytes.end(), image.begin() + p.offset);
    return image;
}

CartridgeImage buildCartridgeImage(std::span<const std::uint8_t> original, const LevelStore& store,
                                   const std::vector<int>& order, int start, bool shuffleDice,
                                   RandomSource& random) {
    CartridgeImage out;
    const int n = static_cast<int>(order.size());
    if (n == 0) return out;
    if (start < 1 || start > n) start = 1;
    Bytes image = patchedOriginal(original);

    std::size_t pos = kLevelData;
    int place = start, j = 1, written = 0;
    bool wrapped = false;
    auto place_bytes = [&](const Bytes& bytes) {
        // Past the end only the position moves on, so the size check can refuse the result.
        if (pos < kImageSize) {
            const std::size_t room = kImageSize - pos;
            std::copy_n(bytes.begin(), std::min(room, bytes.size()), image.begin() + pos);
        }
        pos += bytes.size();
    };
    while ((!wrapped || written < kMinimumEntries) && !(wrapped && written == 0)) {
        const int level = order[place - 1];
        const TDiceList& dice = store.dice(level);
        if (dice.Count >= 1) {
            const int count = std::min(dice.Count, kMaxDice);
            const bool tableRoom = j <= kPointerEntries;  // 100 levels need at most 100 entries
            if (tableRoom) putWord(image, kMapPointerTable + 2 * (j - 1), pos);
            place_bytes(EncodeMap(store.map(level)));
            if (tableRoom) putWord(image, kTilesetPointerTable + 2 * (j - 1), pos + 1 + 3 * count);
            place_bytes(EncodeDice(dice, shuffleDice, random));
            place_bytes(Bytes{0x00});
            ++written;
            ++j;
        }
        place = place == n ? 1 : place + 1;
        if (place == start) wrapped = true;
    }
    out.entries = written;
    out.end = pos;
    if (written == 0) {
        out.result = ImageResult::NoLevelWithDice;
    } else if (pos >= kImageSize) {
        out.result = ImageResult::TooLarge;
    } else {
        out.result = ImageResult::Built;
        out.image = std::move(image);
    }
    return out;
}

}  // namespace kubbo
