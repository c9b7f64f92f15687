// Test rig: the hub with the real system RAM and cartridge slot, and recording stand-ins for the
// processor and the video chip, wired and powered on like the machine does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/CartridgeSlot.h"
#include "machine/MemoryIoHub.h"
#include "machine/SystemRam.h"

namespace quarvo::testing {

// Distinct in every bank at every offset (31 is odd, so banks below 256 never collide).
inline std::uint8_t imageByte(std::size_t bank, std::size_t offset) {
    // Bank 2, offset 5 gives 62 + 35 + 3 = 100. The cast keeps the low eight bits, so within one
    // bank the pattern repeats every 256 offsets.
    return static_cast<std::uint8_t>(bank * 31 + offset * 7 + 3);
}

inline std::vector<std::uint8_t> makeImage(std::size_t banks) {
    std::vector<std::uint8_t> image(banks * CartridgeSlot::kBankSize);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = imageByte(i / CartridgeSlot::kBankSize, i % CartridgeSlot::kBankSize);
    }
    return image;
}

// Keeps each interrupt line level in call order, releases as well as assertions, so a test can
// check the whole sequence and not just the final state.
struct StandInCpu {
    std::vector<bool> lineLevels;
    int nmiRequests = 0;
    void setInterruptLine(bool asserted) { lineLevels.push_back(asserted); }
    bool requestNmi() {
        ++nmiRequests;
        return true;
    }
};

struct StandInVideo {
    std::uint8_t counter = 0x42;
    std::uint8_t data = 0x5D;
    std::uint8_t status = 0x80;
    // Reads and writes signal success with opposite values here: a read delivers its byte with 1,
    // a write is recorded with 0. Tests change these two fields to imitate a chip that does not
    // answer.
    std::uint32_t readAnswer = 1;
    std::uint32_t writeAnswer = 0;
    std::vector<std::uint8_t> dataWrites;
    std::vector<std::uint8_t> controlWrites;

    std::uint32_t readCounter(std::uint8_t& v) {
        v = counter;
        return 1;
    }
    std::uint32_t readData(std::uint8_t& v) {
        // With any other answer the caller's variable stays untouched, so a test can see what the
        // hub does when no byte arrives.
        if (readAnswer == 1) v = data;
        return readAnswer;
    }
    std::uint32_t readStatus(std::uint8_t& v) {
        v = status;
        return 1;
    }
    std::uint32_t writeData(std::uint8_t v) {
        if (writeAnswer == 0) dataWrites.push_back(v);
        return writeAnswer;
    }
    std::uint32_t writeControl(std::uint8_t v) {
        if (writeAnswer == 0) controlWrites.push_back(v);
        return writeAnswer;
    }
};

struct HubRig {
    // Everything is attached before the self-tests run, and the reset comes last. A failed
    // self-test does not stop construction, so a test that depends on it has to look at
    // selfTestOk.
    explicit HubRig(std::size_t banks = 3, std::uint16_t config = 0x90) : image(makeImage(banks)) {
        hub.attachMemories(&ram, &slot);
        hub.attachProcessor(&cpu);
        hub.attachVideo(&vdp);
        ram.attachHub(&hub);
        slot.attachHub(&hub);
        selfTestOk = powerOn(config);
        reset();
    }
    bool powerOn(std::uint16_t config) {
        // The three results go into locals so that each self-test runs even when an earlier one
        // fails; chaining the calls with && would skip the rest.
        const bool ramOk = ram.powerOnSelfTest(config);
        const bool slotOk = slot.powerOnSelfTest(image.data(), image.size(), config);
        const bool hubOk = hub.powerOnSelfTest(config);
        return ramOk && slotOk && hubOk;
    }
    void reset() {
        ram.reset();
        slot.reset();
        hub.reset();
    }
    std::uint8_t read(std::uint16_t address) {
        // If the hub leaves v alone the caller gets 0, and only result tells that apart from a
        // real zero byte.
        std::uint8_t v = 0;
        result = hub.readByte(address, v);
        return v;
    }
    // Gives both cartridge RAM banks a known pattern (through the mapper, which is left with
    // frame 2 back on its image bank) and remembers it.
    void fillCartridgeRam() {
        for (int bank = 0; bank < 2; ++bank) {
            hub.writeByte(0xFFFC, bank ? 0x0C : 0x08);
            for (std::size_t i = 0; i < CartridgeSlot::kBankSize; ++i) {
                // Bank 1, offset 2 gets 26 + 101 + 5 = 132 where bank 0 gets 31, so a mixed-up
                // bank shows at any offset.
                const auto v = static_cast<std::uint8_t>(i * 13 + bank * 101 + 5);
                hub.writeByte(static_cast<std::uint16_t>(0x8000 + i), v);
                cartRamShadow[bank][i] = v;
            }
        }
        hub.writeByte(0xFFFC, 0x00);
    }
    std::uint16_t hubZxr(std::uint8_t index) {
        std::uint16_t v = 0;
        zxrFound = hub.readZxr(index, v);
        return v;
    }
    std::uint16_t ramZxr(std::uint8_t index) {
        std::uint16_t v = 0;
        zxrFound = ram.readZxr(index, v);
        return v;
    }
    std::uint16_t slotZxr(std::uint8_t index) {
        std::uint16_t v = 0;
        zxrFound = slot.readZxr(index, v);
        return v;
    }

    // Declared before the devices and so destroyed after them, because powerOn hands the slot a
    // raw pointer into this vector.
    std::vector<std::uint8_t> image;
    MemoryIoHub hub;
    SystemRam ram;
    CartridgeSlot slot;
    StandInCpu cpu;
    StandInVideo vdp;
    std::array<std::array<std::uint8_t, CartridgeSlot::kBankSize>, 2> cartRamShadow{};
    bool selfTestOk = false;
    // Set by read() alone; fillCartridgeRam ignores the answers to its writes.
    std::uint32_t result = 0;
    bool zxrFound = false;
};

}  // namespace quarvo::testing
