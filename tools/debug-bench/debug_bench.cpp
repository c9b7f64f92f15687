// Debugger service benchmarks: breakpoint enumeration and Remove All over 65536 addresses, listing decode.
#include "cpu/FlatProcessor.h"
#include "debug/Breakpoints.h"
#include "debug/Disassembler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using quarvo::FlatBus;
using quarvo::FlatProcessor;

struct Rig {
    std::unique_ptr<FlatBus> bus = std::make_unique<FlatBus>();
    std::unique_ptr<FlatProcessor> cpu = std::make_unique<FlatProcessor>();
    Rig() {
        cpu->attachHub(bus.get());
        cpu->powerOnSelfTest(0x0090);
        cpu->reset();
    }
    // A breakpoint of some kind on every 64th address, so the walk also reports.
    void scatterBreakpoints() {
        for (std::uint32_t a = 0; a < 0x10000; a += 64)
            quarvo::addMemoryBreakpoint(*cpu, static_cast<quarvo::MemoryBreakpointKind>(a / 64 % 3),
                                        static_cast<std::uint16_t>(a));
    }
};

// Target: under 20 ms for one walk over all 65536 addresses.
void BM_EnumerateMemoryBreakpoints(benchmark::State& state) {
    Rig rig;
    rig.scatterBreakpoints();
    for (auto _ : state) {
        int reported = 0;
        quarvo::enumerateMemoryBreakpoints(*rig.cpu, [&](std::uint16_t, quarvo::MemoryBreakpointKind) { ++reported; });
        benchmark::DoNotOptimize(reported);
    }
    state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_EnumerateMemoryBreakpoints)->Unit(benchmark::kMillisecond);

// Target: under 20 ms for one walk over all 65536 addresses.
void BM_RemoveAllMemoryBreakpoints(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.scatterBreakpoints();
        state.ResumeTiming();
        quarvo::removeAllMemoryBreakpoints(*rig.cpu);
    }
    state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_RemoveAllMemoryBreakpoints)->Unit(benchmark::kMillisecond);

// A full-screen listing decodes a few dozen lines; this decodes 64 KB of mixed code line by line.
void BM_UnassembleWholeMemory(benchmark::State& state) {
    Rig rig;
    std::uint32_t seed = 12345;
    for (std::uint32_t a = 0; a < 0x10000; ++a) {
        seed = seed * 1103515245u + 12345u;
        rig.bus->writeByte(static_cast<std::uint16_t>(a), static_cast<std::uint8_t>(seed >> 16));
    }
    quarvo::UnassembledLine line;
    for (auto _ : state) {
        std::uint32_t lines = 0;
        std::uint32_t covered = 0;
        std::uint16_t at = 0;
        while (covered < 0x10000) {
            rig.cpu->unassemble(at, line);
            at = line.nextAddress;
            covered += static_cast<std::uint32_t>(line.length);
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
        state.counters["lines"] = lines;
    }
}
BENCHMARK(BM_UnassembleWholeMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
