// Benchmarks of the editor core's heavier commands: the level order shuffle, a library round trip
// of 100 levels, building a cartridge image from them, and recording and undoing a click.
#include <benchmark/benchmark.h>

#include "editor/core/CartridgeImage.h"
#include "editor/core/EditorModel.h"
#include "editor/core/LevelDump.h"

namespace {

using namespace kubbo;

// 100 levels with six dice and a scatter of walls and blocks each.
std::unique_ptr<EditorModel> fullStore() {
    auto m = std::make_unique<EditorModel>(std::make_unique<SeededRandom>(1));
    for (int k = 2; k <= kLevelSlots; ++k) m->BtnNewLevClick();
    SplitMixGenerator gen;
    gen.seed(9);
    for (int k = 1; k <= kLevelSlots; ++k) {
        for (int i = 0; i < kCellCount; ++i) {
            const int roll = gen.below(12);
            if (roll == 0) m->store().map(k).at(i) = kCodeWall;
            if (roll == 1) m->store().map(k).at(i) = kCodeBlockTop;
        }
        TDiceList& dice = m->store().dice(k);
        dice.Count = kMaxDice;
        for (int s = 1; s <= kMaxDice; ++s)
            dice.slot(s) = TDice{s, s, 4 * s, 2 * s, "DCGSJM"[s - 1]};
    }
    return m;
}

void levelOrderShuffle(benchmark::State& state) {
    SeededRandom random(clockSeed());
    for (auto _ : state) {
        std::vector<int> order(kLevelSlots);
        for (int k = 0; k < kLevelSlots; ++k) order[k] = k + 1;
        shuffleLevelOrder(order, random, {});
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(levelOrderShuffle)->Unit(benchmark::kMillisecond);

void libraryRoundTrip(benchmark::State& state) {
    auto m = fullStore();
    std::vector<int> order(kLevelSlots);
    for (int k = 0; k < kLevelSlots; ++k) order[k] = k + 1;
    const Bytes file = m->libraryBytes(order);
    auto reader = std::make_unique<EditorModel>(std::make_unique<SeededRandom>(1));
    for (auto _ : state) {
        reader->loadLibraryBytes(file);
        benchmark::DoNotOptimize(reader->libraryBytes(order).size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(libraryRoundTrip)->Unit(benchmark::kMicrosecond);

void cartridgeImage(benchmark::State& state) {
    auto m = fullStore();
    // Only the first 20 levels fit into the image; the rest would be refused as too large.
    std::vector<int> order(20);
    for (int k = 0; k < 20; ++k) order[k] = k + 1;
    const Bytes original(kOriginalSize, 0xFF);
    SeededRandom random(2);
    for (auto _ : state) {
        const CartridgeImage built =
            buildCartridgeImage(original, m->store(), order, 1, true, random);
        benchmark::DoNotOptimize(built.end);
    }
}
BENCHMARK(cartridgeImage)->Unit(benchmark::kMicrosecond);

void dumpAllLevels(benchmark::State& state) {
    auto m = fullStore();
    for (auto _ : state) benchmark::DoNotOptimize(dumpLevels(*m).size());
}
BENCHMARK(dumpAllLevels)->Unit(benchmark::kMicrosecond);

// One recorded cell click on a full store: the click, the store's copy and the comparison that
// find the changed level. A click must stay far below what a user could notice (1 ms).
void recordedCellClick(benchmark::State& state) {
    auto m = fullStore();
    m->EmptyClick(DrawMode::Wall);
    const int cell = cellIndex(1, 20);
    for (auto _ : state) {
        m->CellClick(cell);
        // Undone untimed, so the history does not grow with the number of rounds.
        state.PauseTiming();
        m->undo();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(m->canRedo());
}
BENCHMARK(recordedCellClick)->Unit(benchmark::kMicrosecond);

void undoAndRedo(benchmark::State& state) {
    auto m = fullStore();
    m->EmptyClick(DrawMode::Wall);
    m->CellClick(cellIndex(1, 20));
    for (auto _ : state) {
        m->undo();
        m->redo();
    }
}
BENCHMARK(undoAndRedo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
