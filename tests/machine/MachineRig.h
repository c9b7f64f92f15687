// Test rig: a whole machine with a bound image of NOPs, plus breakpoint and line helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/Machine.h"

namespace quarvo::testing {

// An image of zeros is a program of NOPs (4 cycles each), so instruction n sits at address n and
// the processor's position tells how many cycles it has spent.
struct MachineRig {
    explicit MachineRig(std::size_t banks = 3) : image(banks * 16384, 0x00) {
        selfTestOk = machine->powerOnSelfTest(image.data(), image.size(), Machine::kStandardConfig);
        machine->reset();
    }
    void go() { machine->setStopFlag(false); }
    void breakAt(std::uint16_t address, bool on = true) {
        machine->processor().setMemoryAttribute(address, on ? 0x01 : 0x00);
    }
    void armExecuteBreakpoints() { machine->processor().setEventControl(0x0F, 0x80); }
    std::uint16_t pc() { return machine->processor().pair(Processor::kPC); }
    std::uint16_t zxr(std::uint8_t index) {
        std::uint16_t v = 0;
        EXPECT_TRUE(machine->videoDisplayProcessor().readZxr(index, v));
        return v;
    }
    std::uint16_t currentLine() { return zxr(VideoDisplayProcessor::kCsr); }

    std::vector<std::uint8_t> image;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    bool selfTestOk = false;
};

}  // namespace quarvo::testing
