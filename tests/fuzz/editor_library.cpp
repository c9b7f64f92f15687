// Fuzz target: random bytes as a level library, through the loader, the dump and a save/load round
// trip.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "editor/core/EditorModel.h"
#include "editor/core/LevelDump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kubbo::EditorModel model(std::make_unique<kubbo::SeededRandom>(7));
    model.loadLibraryBytes(std::span<const std::uint8_t>(data, size));
    const std::string dump = kubbo::dumpLevels(model);
    if (dump.size() < static_cast<std::size_t>(model.levelCount()) * (28 * 33)) __builtin_trap();

    // Whatever was read must save, and a saved library must read back to the same records. The
    // first reload may still change level 1 (its redraw reserves the start area), so compare from
    // the second.
    auto save = [] {
        std::vector<int> order;
        for (int k = 1; k <= model.levelCount(); ++k) order.push_back(k);
        return model.libraryBytes(order);
    };
    model.loadLibraryBytes(save());
    const kubbo::Bytes settled = save();
    model.loadLibraryBytes(settled);
    if (save() != settled) __builtin_trap();
    (void)kubbo::dumpLevels(model);
    return 0;
}
