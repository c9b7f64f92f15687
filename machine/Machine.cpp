// Machine: wiring, power-on self-test and reset in device order, and the frame loop.
#include "machine/Machine.h"

#include <algorithm>

namespace quarvo {

template class BasicProcessor<MemoryIoHub>;

Machine::Machine() {
    hub_.attachMemories(&ram_, &slot_);
    hub_.attachProcessor(&processor_);
    hub_.attachVideo(&vdp_);
    processor_.attachHub(&hub_);
    ram_.attachHub(&hub_);
    slot_.attachHub(&hub_);
    vdp_.attachHub(&hub_);
}

bool Machine::powerOnSelfTest(std::uint8_t* image, std::size_t imageSize, std::uint16_t config) {
    // Every test runs even after a failure, so each device's DSR tells its own story.
    bool ok = vdp_.powerOnSelfTest(config);
    ok = ram_.powerOnSelfTest(config) && ok;
    ok = slot_.powerOnSelfTest(image, imageSize, config) && ok;
    ok = processor_.powerOnSelfTest(config) && ok;
    ok = hub_.powerOnSelfTest(config) && ok;
    return ok;
}

bool Machine::powerOnSelfTest(std::uint8_t* image, std::size_t imageSize, std::uint16_t config,
                              MachineProfile profile) {
    setProfile(profile);
    return powerOnSelfTest(image, imageSize, config);
}

bool Machine::reset() {
    const MachineProfile profile = pendingProfile();
    profile_.store(profile, std::memory_order_relaxed);
    hardwareTiming_ = profile == MachineProfile::hardware;
    cyclesPerLine_ = hardwareTiming_ ? kHardwareCyclesPerLine : kCyclesPerLine;
    vdp_.setProfile(profile);
    slot_.setProfile(profile);
    processor_.setProfile(profile);
    hub_.setProfile(profile);
    vdp_.reset();
    ram_.reset();
    slot_.reset();
    processor_.reset();
    hub_.reset();
    lineBudget_ = cyclesPerLine_;
    return true;
}

std::int32_t Machine::runFrames(std::int32_t frames) {
    // Checked before the first line, so zero or negative frames run nothing.
    const std::int64_t limit =
        static_cast<std::int64_t>(kLinesPerFrame) * (frames > 0 ? frames : 0);
    std::int64_t lines = 0;
    while (lines < limit) {
        const std::int64_t chunk = std::min<std::int64_t>(limit - lines, kLinesPerFrame);
        const std::int32_t done = runLines(static_cast<std::int32_t>(chunk));
        lines += done;
        if (done < chunk) break;
    }
    return static_cast<std::int32_t>(lines);
}

std::int32_t Machine::runLines(std::int32_t limit) {
    std::int32_t lines = 0;
    while (lines < limit) {
        const std::int32_t reached = processor_.run(lineBudget_);
        lineBudget_ -= reached;
        // run() counts from 1; the console's line spends all of its cycles on instructions.
        if (hardwareTiming_ && reached > 0) lineBudget_ += 1;
        // Cycles left over mean the processor stopped inside the line; the rest of the line is
        // run by the next call.
        if (lineBudget_ > 0) break;
        lineBudget_ += cyclesPerLine_;  // the last instruction's overshoot is carried
        vdp_.lineStep();
        ++lines;
    }
    return lines;
}

bool Machine::setStopFlag(bool stopped) {
    const bool was = processor_.isStopped();
    processor_.setStopFlag(stopped);
    return was;
}

bool Machine::isStopped() const {
    return processor_.isStopped();
}

}  // namespace quarvo
