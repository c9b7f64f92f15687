// Fuzz target: random bytes as a cartridge image (0-64 KB, with or without a 512-byte header),
// bound into a machine, then random memory, port and extension-register accesses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "machine/ImageFile.h"
#include "machine/Machine.h"

namespace {

using quarvo::Machine;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool empty() const { return pos >= size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
};

// File bytes: either a whole number of banks or any size up to 64 KB, optionally behind a header;
// the contents repeat the tail of the input.
std::vector<std::uint8_t> makeFile(std::uint8_t flags, std::uint16_t sizeWord,
                                   std::span<const std::uint8_t> pattern) {
    std::size_t size =
        (flags & 0x02) ? (sizeWord % 5) * quarvo::kImageBankSize : sizeWord % (64 * 1024 + 1);
    if (flags & 0x01) size += quarvo::kImageHeaderSize;
    std::vector<std::uint8_t> file(size);
    for (std::size_t i = 0; i < size; ++i) {
        file[i] = pattern.empty() ? static_cast<std::uint8_t>(i) : pattern[i % pattern.size()];
    }
    return file;
}

void access(Machine& m, Input& in) {
    const std::uint8_t op = in.byte();
    const std::uint16_t a = in.word();
    const std::uint16_t b = in.word();
    std::uint8_t v8 = 0;
    std::uint16_t v16 = 0, s = 0, c = 0;
    std::uint8_t bytes[4];
    std::uint8_t block[256];
    switch (op % 16) {
        case 0:
            m.hub().readByte(a, v8);
            break;
        case 1:
            m.hub().writeByte(a, static_cast<std::uint8_t>(b));
            break;
        case 2:
            m.hub().readWord(a, v16);
            break;
        case 3:
            m.hub().writeWord(a, b);
            break;
        case 4:
            m.hub().readFetchBytes(a, bytes);
            break;
        case 5:
            m.hub().readPort(static_cast<std::uint8_t>(a), v8);
            break;
        case 6:
            m.hub().writePort(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
            break;
        case 7:
            if (b & 1)
                m.hub().writeZxr(static_cast<std::uint8_t>(a), static_cast<std::uint16_t>(b >> 1));
            else
                m.hub().readZxr(static_cast<std::uint8_t>(a), v16);
            break;
        case 8:
            if (b & 1)
                m.systemRam().writeZxr(static_cast<std::uint8_t>(a),
                                       static_cast<std::uint16_t>(b >> 1));
            else
                m.systemRam().readZxr(static_cast<std::uint8_t>(a), v16);
            break;
        case 9:
            m.cartridgeSlot().readZxr(static_cast<std::uint8_t>(a), v16);
            break;
        case 10:
            switch (b % 4) {
                case 0:
                    m.hub().fetchLastAccess(s, c, v16);
                    break;
                case 1:
                    m.systemRam().fetchLastAccess(s, c, v16);
                    break;
                case 2:
                    m.cartridgeSlot().fetchLastAccess(s, c, v16);
                    break;
                default:
                    m.videoDisplayProcessor().fetchLastAccess(s, c, v16);
                    break;
            }
            break;
        case 11:
            m.hub().readBlock(block, a, static_cast<std::uint8_t>(b));
            break;
        case 12:
            if (b & 1)
                m.hub().pressPadBits(static_cast<std::uint8_t>(a));
            else
                m.hub().releasePadBits(static_cast<std::uint8_t>(a));
            break;
        case 13:
            m.hub().raisePause();
            break;
        case 14:
            if (b & 1)
                m.videoDisplayProcessor().writeZxr(static_cast<std::uint8_t>(a),
                                                   static_cast<std::uint16_t>(b >> 1));
            else
                m.videoDisplayProcessor().readZxr(static_cast<std::uint8_t>(a), v16);
            break;
        default:
            m.reset();
            break;
    }
}

// One machine, rebuilt in place for every input: each run starts from a fresh machine without
// paying for a large allocation every time.
alignas(Machine) unsigned char machineStorage[sizeof(Machine)];
Machine* machine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t flags = in.byte();
    const std::uint16_t sizeWord = in.word();
    const std::uint16_t config = (flags & 0x04) ? in.word() : Machine::kStandardConfig;
    const std::size_t operations = in.byte();
    const std::size_t scriptEnd = std::min(in.size, in.pos + operations * 5);
    Input script{data, scriptEnd, in.pos};
    const std::vector<std::uint8_t> file = makeFile(
        flags, sizeWord, std::span<const std::uint8_t>(data + scriptEnd, size - scriptEnd));
    // The loaded banks outlive the machine's binding to them.
    const quarvo::LoadedImage loaded = quarvo::imageFromFileBytes(file);
    std::vector<std::uint8_t> image = loaded.ok() ? loaded.bytes : file;

    if (machine) std::destroy_at(machine);
    machine = std::construct_at(reinterpret_cast<Machine*>(machineStorage));
    // What the document would refuse is bound too: it must still leave a defined machine.
    machine->powerOnSelfTest(image.data(), image.size(), config);
    machine->reset();
    while (!script.empty()) access(*machine, script);
    return 0;
}
