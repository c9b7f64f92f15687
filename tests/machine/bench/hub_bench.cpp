// Benchmarks of the hub's hot paths (byte read/write, instruction fetch, the debug console's
// port writes) and of one machine frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/Machine.h"

namespace {

using quarvo::Machine;

struct Bench {
    Bench() : image(3 * 16384, 0x00), machine(std::make_unique<Machine>()) {
        machine->powerOnSelfTest(image.data(), image.size(), Machine::kStandardConfig);
        machine->reset();
    }
    std::vector<std::uint8_t> image;
    std::unique_ptr<Machine> machine;
};

void BM_HubReadByte(benchmark::State& state) {
    Bench b;
    std::uint16_t address = 0;
    std::uint32_t sum = 0;
    for (auto _ : state) {
        std::uint8_t v;
        sum += b.machine->hub().readByte(address, v) + v;
        address = static_cast<std::uint16_t>(address + 0x1F3);  // spread over cartridge and RAM
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_HubReadByte);

// A line of plain text written to the debug console's data port, taken after each line as the
// worker takes it after each frame.
void BM_ConsoleTextLine(benchmark::State& state) {
    Bench b;
    const char line[] = "player at 120,96 lives 3 score 001200\n";
    for (auto _ : state) {
        for (const char* c = line; *c; ++c)
            b.machine->hub().writePort(0xFD, static_cast<std::uint8_t>(*c));
        b.machine->debugConsole().take();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (sizeof line - 1));
}
BENCHMARK(BM_ConsoleTextLine);

// One format code that reads a memory word: "%5umw" and its address.
void BM_ConsoleFormatCode(benchmark::State& state) {
    Bench b;
    const std::uint8_t code[] = {'%', '5', 'u', 'm', 'w', 0x00, 0xC0};
    for (auto _ : state) {
        for (std::uint8_t c : code) b.machine->hub().writePort(0xFD, c);
        b.machine->debugConsole().take();
    }
}
BENCHMARK(BM_ConsoleFormatCode);

void BM_HubWriteByte(benchmark::State& state) {
    Bench b;
    std::uint16_t address = 0xC000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.machine->hub().writeByte(address, 0x5A));
        address = static_cast<std::uint16_t>(0xC000 | ((address + 0x33) & 0x1FFF));
    }
}
BENCHMARK(BM_HubWriteByte);

void BM_HubFetchBytes(benchmark::State& state) {
    Bench b;
    std::uint16_t address = 0;
    for (auto _ : state) {
        std::uint8_t bytes[4];
        b.machine->hub().readFetchBytes(address, bytes);
        benchmark::DoNotOptimize(bytes);
        address = static_cast<std::uint16_t>(address + 3);
    }
}
BENCHMARK(BM_HubFetchBytes);

// One frame of NOPs: 262 lines of processor and video work (the real-time budget is 16 ms).
void BM_MachineFrame(benchmark::State& state) {
    Bench b;
    b.machine->setStopFlag(false);
    for (auto _ : state) benchmark::DoNotOptimize(b.machine->runFrames(1));
}
BENCHMARK(BM_MachineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
