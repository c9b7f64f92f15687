// Thread test: the worker runs frames while another thread presses pad bits and pause, reads the
// status registers the status panes show, and stops and restarts the processor. Run under
// ThreadSanitizer, any unsynchronised access between the two fails the test; a worker that runs
// too little to watch fails it too.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "machine/Machine.h"
#include "tests/support/ThreadCheck.h"

namespace {

using quarvo::test::check;

}  // namespace

int main() {
    using quarvo::Machine;
    std::vector<std::uint8_t> image(3 * 16384, 0x00);
    // INC A; LD (0xFFFF),A; JR back: the worker keeps switching page frame 2 while the other
    // thread reads PF2R, as the status pane does.
    const std::uint8_t program[] = {0x3C, 0x32, 0xFF, 0xFF, 0x18, 0xFA};
    std::copy(std::begin(program), std::end(program), image.begin());
    // RETN at the pause button's interrupt, so a pause returns to the loop rather than ending it.
    image[0x66] = 0xED;
    image[0x67] = 0x45;
    auto machine = std::make_unique<Machine>();
    check(machine->powerOnSelfTest(image.data(), image.size(), Machine::kStandardConfig),
          "self-test");
    machine->reset();
    // The frame interrupt keeps the worker driving the processor's interrupt input too.
    machine->videoDisplayProcessor().writeZxr(0xD1, 0x20);
    machine->setStopFlag(false);

    // The test only counts when the worker really ran: at least kMinLines (40 frames' worth),
    // with PF2R seen to change, across at least kMinCycles Suspend/Go cycles. Each cycle is tied to
    // the worker's progress, never to this thread's rounds or the clock: Suspend only after the
    // worker has run kLinesPerCycle more lines since the last Go, Go again only once the worker
    // has seen the stop. So neither thread's speed, nor the number of cores, decides the verdict.
    // The clock only ends a run in which the worker stops making progress at all (a worker that
    // does nothing), so the test fails rather than hangs.
    constexpr long kMinLines = 40L * Machine::kLinesPerFrame;
    constexpr long kLinesPerCycle = 2L * Machine::kLinesPerFrame;
    constexpr int kMinCycles = 10;
    constexpr auto kStallLimit = std::chrono::seconds(60);
    std::atomic<bool> done{false};
    std::atomic<long> linesRun{0};
    std::atomic<long> stopsSeen{0};
    std::thread worker([&] {
        bool inStop = false;
        while (!done.load(std::memory_order_acquire)) {
            if (machine->isStopped()) {
                // Counted once per stop, so each Suspend is acknowledged exactly once.
                if (!inStop) stopsSeen.fetch_add(1, std::memory_order_release);
                inStop = true;
                std::this_thread::yield();
                continue;
            }
            inStop = false;
            linesRun.fetch_add(machine->runFrames(1), std::memory_order_release);
        }
    });

    std::uint32_t round = 0;
    std::uint16_t lastPf2r = 0;
    bool pf2rMoved = false;
    bool suspended = false;
    int cycles = 0;
    long linesAtGo = 0;
    long progressMark = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    bool stalled = false;
    while (linesRun.load(std::memory_order_acquire) < kMinLines || !pf2rMoved ||
           cycles < kMinCycles) {
        const long lines = linesRun.load(std::memory_order_acquire);
        const long seen = stopsSeen.load(std::memory_order_acquire);
        if (lines + seen != progressMark) {
            progressMark = lines + seen;
            lastProgress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastProgress > kStallLimit) {
            stalled = true;
            break;
        }
        const auto bit = static_cast<std::uint8_t>(1u << (round % 6));
        machine->hub().pressPadBits(bit);
        machine->hub().releasePadBits(bit);
        if (round % 64 == 0) machine->hub().raisePause();
        std::uint16_t value = 0;
        machine->hub().readZxr(quarvo::MemoryIoHub::kMcr, value);
        machine->cartridgeSlot().readZxr(quarvo::CartridgeSlot::kPf2r, value);
        pf2rMoved = pf2rMoved || (round > 0 && value != lastPf2r);
        lastPf2r = value;
        if (!suspended && lines - linesAtGo >= kLinesPerCycle) {
            machine->setStopFlag(true);  // Suspend
            suspended = true;
        } else if (suspended && seen > cycles) {
            machine->setStopFlag(false);  // Go
            suspended = false;
            ++cycles;
            linesAtGo = lines;
        }
        (void)machine->isStopped();
        ++round;
        std::this_thread::yield();
    }
    done.store(true, std::memory_order_release);
    worker.join();

    machine->hub().pressPadBits(0x21);
    std::uint8_t pad = 0;
    check(machine->hub().readPort(0xDC, pad) == 1 && pad == 0xDE, "pad bits after the run");
    check(!stalled, "the worker kept making progress");
    check(linesRun.load() >= kMinLines, "the worker ran its minimum of lines");
    check(cycles >= kMinCycles && stopsSeen.load() >= kMinCycles,
          "the worker saw every Suspend and ran again after each Go");
    check(pf2rMoved, "PF2R changed while the other thread watched it");
    std::uint16_t pf2r = 0;
    machine->cartridgeSlot().readZxr(quarvo::CartridgeSlot::kPf2r, pf2r);
    check(pf2r < 3, "PF2R stays below the bank count");
    std::printf("%ld lines, %d Suspend/Go cycles, %ld stops seen, %u rounds\n", linesRun.load(),
                cycles, stopsSeen.load(), round);
    return quarvo::test::threadCheckFailures == 0 ? 0 : 1;
}
