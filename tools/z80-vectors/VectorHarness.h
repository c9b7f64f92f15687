// The vector runner's machine: the processor on a flat bus that scripts port reads and logs every write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/FlatBus.h"
#include "cpu/Processor.h"

namespace quarvo::vectors {

// The flat bus with port reads served from a script (the values the vector says the ports return)
// and every port and memory write logged, so the runner can see writes the vector does not expect.
class VectorBus : public FlatBus {
public:
    struct PortAccess {
        std::uint8_t port;
        std::uint8_t value;
    };

    std::uint32_t writeByte(std::uint16_t address, std::uint8_t value) {
        memoryWrites.push_back(address);
        return FlatBus::writeByte(address, value);
    }
    std::uint32_t writeWord(std::uint16_t address, std::uint16_t value) {
        memoryWrites.push_back(address);
        memoryWrites.push_back(static_cast<std::uint16_t>(address + 1));
        return FlatBus::writeWord(address, value);
    }
    std::uint32_t readPort(std::uint8_t port, std::uint8_t& value) {
        value = nextRead < readScript.size() ? readScript[nextRead] : 0xFF;
        ++nextRead;
        portReads.push_back({port, value});
        return kBusAnswered;
    }
    std::uint32_t writePort(std::uint8_t port, std::uint8_t value) {
        portWrites.push_back({port, value});
        return kBusNone;
    }

    void clearLogs() {
        memoryWrites.clear();
        portReads.clear();
        portWrites.clear();
        readScript.clear();
        nextRead = 0;
    }

    std::vector<std::uint16_t> memoryWrites;
    std::vector<PortAccess> portReads;
    std::vector<PortAccess> portWrites;
    std::vector<std::uint8_t> readScript;
    std::size_t nextRead = 0;
};

using VectorProcessor = BasicProcessor<VectorBus>;

// The documented register state the vectors describe (MEMPTR, Q, P, EI and IM are not kept).
struct Registers {
    std::uint16_t pc = 0, sp = 0, ix = 0, iy = 0, af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
    std::uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0, i = 0, r = 0;
    bool iff1 = false, iff2 = false;

    bool operator==(const Registers&) const = default;
    std::string describe() const;
    std::string differences(const Registers& actual) const;
};

void loadRegisters(VectorProcessor& cpu, const Registers& regs);
Registers storeRegisters(const VectorProcessor& cpu);

}  // namespace quarvo::vectors
