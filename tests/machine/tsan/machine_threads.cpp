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

    // The test only counts when the worker really ran: at least kMinFrames whole frames, with
    // PF2R seen to change, over at least kMinRounds rounds of this thread (so several Suspend and
    // Go). It ends as soon as all hold, and fails when they do not within the time limit (a
    // worker that does nothing).
    constexpr long kMinFrames = 40;
    constexpr std::uint32_t kMinRounds = 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<bool> done{false};
    std::atomic<long> linesRun{0};
    std::atomic<long> wholeFrames{0};
    std::thread worker([&] {
        while (!done.load(std::memory_order_acquire)) {
            if (machine->isStopped()) {
                std::this_thread::yield();
                continue;
            }
            const int lines = machine->runFrames(1);
            linesRun.fetch_add(lines, std::memory_order_relaxed);
            if (lines == 262) wholeFrames.fetch_add(1, std::memory_order_relaxed);
        }
    });

    std::uint32_t round = 0;
    std::uint16_t lastPf2r = 0;
    bool pf2rMoved = false;
    while (wholeFrames.load(std::memory_order_relaxed) < kMinFrames || !pf2rMoved ||
           round < kMinRounds) {
        if (std::chrono::steady_clock::now() > deadline) break;
        const auto bit = static_cast<std::uint8_t>(1u << (round % 6));
        machine->hub().pressPadBits(bit);
        machine->hub().releasePadBits(bit);
        if (round % 64 == 0) machine->hub().raisePause();
        std::uint16_t value = 0;
        machine->hub().readZxr(quarvo::MemoryIoHub::kMcr, value);
        machine->cartridgeSlot().readZxr(quarvo::CartridgeSlot::kPf2r, value);
        pf2rMoved = pf2rMoved || (round > 0 && value != lastPf2r);
        lastPf2r = value;
        if (round % 200 == 100) machine->setStopFlag(true);   // Suspend
        if (round % 200 == 150) machine->setStopFlag(false);  // Go
        (void)machine->isStopped();
        ++round;
        std::this_thread::yield();
    }
    done.store(true, std::memory_order_release);
    worker.join();

    machine->hub().pressPadBits(0x21);
    std::uint8_t pad = 0;
    check(machine->hub().readPort(0xDC, pad) == 1 && pad == 0xDE, "pad bits after the run");
    check(wholeFrames.load() >= kMinFrames, "the worker ran its minimum of whole frames");
    check(pf2rMoved, "PF2R changed while the other thread watched it");
    std::uint16_t pf2r = 0;
    machine->cartridgeSlot().readZxr(quarvo::CartridgeSlot::kPf2r, pf2r);
    check(pf2r < 3, "PF2R stays below the bank count");
    std::printf("%ld lines, %ld whole frames, %u rounds\n", linesRun.load(), wholeFrames.load(),
                round);
    return quarvo::test::threadCheckFailures == 0 ? 0 : 1;
}
