// Fuzz target: random and mutated saved states fed to the state reader of a machine that runs a
// small program of its own. Either the input is a whole state file, or it is a list of byte edits
// applied to a valid state; the checksum can be re-sealed so the edits reach the sections. A state
// that loads must leave a machine that runs and saves again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "machine/Machine.h"
#include "machine/MachineState.h"

namespace {

using namespace quarvo;

constexpr std::size_t kBodyOffset = 32;

// Two banks: a loop that writes the video chip, the sound chip, RAM and the mapper's frame 2
// (which lands in the image), so every section has something in it.
std::vector<std::uint8_t> makeImage() {
    std::vector<std::uint8_t> image(2 * 16384, 0xFF);
    const std::uint8_t program[] = {
        0xF3, 0x31, 0xF0, 0xDF,  // di; ld sp,0xDFF0
        0x3C,                    // loop: inc a
        0xD3, 0xBF,              // out (0xBF),a
        0xD3, 0x7F,              // out (0x7F),a
        0x32, 0x00, 0xC1,        // ld (0xC100),a
        0x32, 0x10, 0x80,        // ld (0x8010),a
        0x32, 0xFC, 0xFF,        // ld (0xFFFC),a
        0x18, 0xF2,              // jr loop
    };
    std::copy(std::begin(program), std::end(program), image.begin());
    return image;
}

struct Fixture {
    std::vector<std::uint8_t> image = makeImage();
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::vector<std::uint8_t> valid;
    std::vector<std::uint8_t> startState;

    Fixture() {
        machine->powerOnSelfTest(image.data(), image.size(), Machine::kStandardConfig);
        machine->reset();
        machine->setStopFlag(false);
        startState = saveMachineState(*machine);
        machine->runFrames(2);
        valid = saveMachineState(*machine);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::vector<std::uint8_t> file;
    if (mode & 0x02) {
        file = f.valid;
        for (std::size_t i = 1; i + 2 < size; i += 3) {
            const std::size_t at = (std::size_t{data[i]} | std::size_t{data[i + 1]} << 8) * 7;
            if (at < file.size()) file[at] ^= data[i + 2];
        }
        if (mode & 0x04) file.resize(file.size() - (data[size - 1] % 64));
    } else {
        file.assign(data + 1, data + size);
    }
    if ((mode & 0x01) && file.size() >= kBodyOffset) {
        const std::uint32_t c =
            stateChecksum(std::span<const std::uint8_t>(file).subspan(kBodyOffset));
        for (int i = 0; i < 4; ++i) file[28 + i] = static_cast<std::uint8_t>(c >> (8 * i));
    }
    // Every input starts from the same machine.
    if (!loadMachineState(*f.machine, f.startState).empty()) std::abort();
    const std::vector<std::uint8_t> before = saveMachineState(*f.machine);
    if (loadMachineState(*f.machine, file).empty()) {
        f.machine->setStopFlag(false);
        f.machine->runFrames(1);
        saveMachineState(*f.machine);
    } else if (saveMachineState(*f.machine) != before) {
        std::abort();  // a refused state must leave the machine as it was
    }
    return 0;
}
