// Fuzz target: random libraries built into the 48 KB cartridge image over a stand-in original; the
// first byte picks the level order, the start place and whether the dice are shuffled.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

#include "editor/core/CartridgeImage.h"
#include "editor/core/EditorModel.h"

namespace {

// The game image is not ours to ship: every byte a function of its offset stands in for it.
kubbo::Bytes standInOriginal() {
    kubbo::Bytes image(kubbo::kOriginalSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 251) % 255);
    return image;
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static kubbo::EditorModel model(std::make_unique<kubbo::SeededRandom>(7));
    static const kubbo::Bytes original = standInOriginal();
    static const kubbo::Bytes patched = kubbo::patchedOriginal(original);

    const std::uint8_t options = data[0];
    model.loadLibraryBytes(std::span<const std::uint8_t>(data + 1, size - 1));
    const int levels = model.levelCount();
    std::vector<int> order(static_cast<std::size_t>(levels));
    std::iota(order.begin(), order.end(), 1);
    kubbo::SeededRandom random(options);
    if (options & 0x01) kubbo::shuffleLevelOrder(order, random, [] {});
    const int start = levels == 0 ? 1 : 1 + (options >> 2) % levels;

    const kubbo::CartridgeImage built = kubbo::buildCartridgeImage(
        original, model.store(), order, start, (options & 0x02) != 0, random);
    switch (built.result) {
        case kubbo::ImageResult::Built:
            check(built.image.size() == kubbo::kImageSize);
            check(built.end < kubbo::kImageSize);
            check(built.entries >= kubbo::kMinimumEntries);
            // The program below the rebuilt area is the original's, patched, never a level byte.
            check(std::equal(patched.begin(), patched.begin() + kubbo::kRebuiltFrom,
                             built.image.begin()));
            break;
        case kubbo::ImageResult::TooLarge:
            check(built.image.empty() && built.end >= kubbo::kImageSize);
            break;
        case kubbo::ImageResult::NoLevelWithDice:
            check(built.image.empty() && built.entries == 0);
            break;
    }
    return 0;
}
