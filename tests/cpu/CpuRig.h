// A processor on the flat bus, self-tested, reset and started, with event 0x01 armed as the emulator arms it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "cpu/FlatProcessor.h"

namespace quarvo::test {

// Indices of the processor's registers and of the extension registers the tests look at.
enum : std::uint8_t {
    kBC = 0xF0, kDE = 0xF1, kHL = 0xF2, kAF = 0xF3, kPC = 0xF4, kSP = 0xF5, kIX = 0xF6, kIY = 0xF7,
    kIR = 0xFC, kDSR = 0x02, kDSUR = 0x03, kEAIR = 0x04, kEADR = 0x05, kECR = 0x08, kEDR = 0x09,
    kISR = 0x18, kLBSR = 0x1E, kLBDR = 0x1F, kRRBR = 0x20, kRWBR = 0x21, kMAAR = 0x30, kMADR = 0x31,
    kPAAR = 0x40, kPADR = 0x41
};

struct CpuRig {
    FlatBus bus;
    FlatProcessor cpu;

    static std::unique_ptr<CpuRig> make() {
        auto rig = std::make_unique<CpuRig>();
        rig->cpu.attachHub(&rig->bus);
        rig->cpu.powerOnSelfTest(0x0090);
        rig->cpu.reset();
        rig->arm(0x01, 0x80);
        rig->cpu.setStopFlag(false);
        return rig;
    }

    void arm(std::uint8_t code, std::uint8_t control) {
        cpu.writeZxr(kEAIR, code);
        cpu.writeZxr(kEADR, control);
    }
    void set(std::uint8_t index, std::uint16_t value) { cpu.writeZxr(index, value); }
    std::uint16_t get(std::uint8_t index) {
        std::uint16_t v = 0;
        cpu.readZxr(index, v);
        return v;
    }
    void load(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) bus.memory[address++] = b;
    }
    void breakpoint(std::uint16_t address, std::uint8_t attributes) {
        set(kMAAR, address);
        set(kMADR, attributes);
    }
    // Runs exactly one instruction (budget 1) and returns the T-states it charged.
    int step() { return cpu.run(1) - 1; }
};

}  // namespace quarvo::test
