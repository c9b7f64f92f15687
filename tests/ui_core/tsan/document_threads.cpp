// Thread test of the document protocol: the worker runs the machine on its ticks while this thread
// acts as the window does, hundreds of times each: Go, Suspend, Step Into, stop notices, view
// refreshes (reads and decoding while running), breakpoint edits, joypad and pause, and a change
// of the frame surface, saved states taken and restored while running, Frame Advance, and the
// sound samples drained as the audio output does. Built with ThreadSanitizer; any unsynchronised
// access fails the run.
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "../SessionFixture.h"
#include "machine/Machine.h"
#include "tests/support/ThreadCheck.h"
#include "ui/core/EmulationDocument.h"

namespace {

using quarvo::test::check;

class SpareSurface final : public quarvo::FrameSurface {
  public:
    bool lock(std::uint8_t*& address, int& pitch) override {
        address = reinterpret_cast<std::uint8_t*>(pixels);
        pitch = 512;
        ++lines;
        return true;
    }
    void unlock() override {}
    std::uint16_t pixels[256 * 192] = {};
    int lines = 0;  // touched by the worker only, read after the run
};

// A view refresh while running: everything a view may read.
std::uint32_t refreshViews(quarvo::EmulationDocument& document) {
    using quarvo::ZxrDevice;
    quarvo::MachineReader& reader = document.reader();
    std::uint32_t sum = 0;
    std::uint16_t value = 0;
    for (int device = 0; device < quarvo::kZxrDeviceCount; ++device) {
        for (int index : {0x02, 0x03, 0x08, 0x10, 0x30, 0xF4}) {
            if (reader.readZxr(static_cast<ZxrDevice>(device), static_cast<std::uint8_t>(index),
                               value)) {
                sum += value;
            }
        }
        std::uint16_t s = 0, c = 0, d = 0;
        reader.fetchLastAccess(static_cast<ZxrDevice>(device), s, c, d);
    }
    std::uint8_t line[16];
    reader.readMemory(line, 0xC000, 16);
    reader.readVideoMemory(line, 0x3800, 16);
    sum += line[0];
    quarvo::UnassembledLine decoded;
    for (std::uint16_t address = 0; address < 64; address = decoded.nextAddress) {
        reader.unassemble(address, decoded);
        if (decoded.nextAddress <= address) break;
    }
    document.screen().withPresented([&](const auto& pixels, std::uint64_t frame) {
        sum += pixels[0] + static_cast<std::uint32_t>(frame);
    });
    return sum;
}

}  // namespace

int main() {
    using namespace std::chrono_literals;
    using quarvo::EmulationDocument;
    quarvo::Machine machine;
    quarvo::AutoResetEvent tick;
    quarvo::test::NoticeRecorder notices;
    SpareSurface spare;
    auto document = std::make_unique<EmulationDocument>(machine, tick, &notices, 1ms);
    check(document->openBytes(quarvo::test::counterImage()).ok, "open");
    // The frame interrupt keeps the worker driving the processor's interrupt input as well.
    machine.videoDisplayProcessor().writeZxr(0xD1, 0x20);
    document->setSoundEnabled(true);

    int stops = 0;
    auto waitStop = [&] {
        ++stops;
        check(notices.waitForStops(stops, 30s), "stop notice");
        check(!document->IsRunning(), "suspended after the notice");
        document->OnMachineStopped();
    };

    int goCycles = 0, steps = 0, edits = 0, refreshes = 0, surfaceChanges = 0, loads = 0,
        advances = 0;
    std::size_t samples = 0;
    std::vector<std::uint8_t> state;
    std::uint32_t sink = 0;
    for (int round = 0; round < 300; ++round) {
        // Go, let it run a little with the window busy, then Suspend.
        document->go();
        ++goCycles;
        const int framesBefore = notices.frames();
        for (int i = 0; i < 4; ++i) {
            sink += refreshViews(*document);
            ++refreshes;
            const auto bit = static_cast<std::uint8_t>(1u << (i % 6));
            machine.hub().pressPadBits(bit);
            machine.hub().releasePadBits(bit);
            if (i == 1) machine.hub().raisePause();
        }
        if (round % 2 == 0) {
            const std::uint16_t address = static_cast<std::uint16_t>(0x2000 + round);
            const bool taken = document->modify([address](quarvo::Machine& m) {
                m.processor().writeZxr(0x30, address);  // MAAR
                m.processor().writeZxr(0x31, 0x0004);   // MADR: read breakpoint, never hit
                m.processor().writeZxr(0x31, 0x0000);
            });
            check(taken, "breakpoint edit taken while running");
            ++edits;
        }
        if (round % 10 == 5) {
            machine.videoDisplayProcessor().setFrameSurface(&spare);
            notices.waitForFrames(framesBefore + 2, 5s);
            machine.videoDisplayProcessor().setFrameSurface(&document->screen());
            surfaceChanges += 2;
        }
        if (round % 10 == 3) {
            if (state.empty()) {
                check(document->saveState(state).empty(), "state saved while running");
            } else {
                check(document->loadState(state).empty(), "state loaded while running");
                ++loads;
            }
        }
        std::int16_t drained[1024];
        samples += document->audio().pop(drained);
        notices.waitForFrames(framesBefore + 1, 5s);
        document->suspend();
        waitStop();
        sink += refreshViews(*document);  // live again

        document->stepInto();
        ++steps;
        waitStop();

        document->frameAdvance();
        ++advances;
        waitStop();
    }
    document->shutDown([] { std::fprintf(stderr, "worker late\n"); });

    std::fprintf(
        stderr,
        "go/suspend %d, steps %d, frame advances %d, breakpoint edits %d, refreshes %d, "
        "surface changes %d, state loads %d, samples %zu, frames %d, spare lines %d (%u)\n",
        goCycles, steps, advances, edits, refreshes, surfaceChanges, loads, samples,
        notices.frames(), spare.lines, sink);
    check(notices.frames() >= 300, "frames presented");
    check(spare.lines > 0, "the replacement surface was drawn into");
    check(samples > 0, "sound samples reached the queue");
    if (quarvo::test::threadCheckFailures != 0) return 1;
    std::printf("document threads: ok\n");
    return 0;
}
