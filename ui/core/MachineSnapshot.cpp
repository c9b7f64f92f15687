// Taking a snapshot of the machine through the devices' side-effect-free reads.
#include "ui/core/MachineSnapshot.h"

#include "machine/Machine.h"
#include "machine/ZxrCommon.h"

namespace quarvo {

namespace {

// statusMask: the bits of DAPSR a fetch of the record gives (the processor gives the low byte).
template <class Device>
void captureBank(const Device& device, ZxrBank& bank, std::uint16_t statusMask = 0xFFFF) {
    for (int i = 0; i < 256; ++i) {
        std::uint16_t v = 0;
        const bool present = device.peekZxr(static_cast<std::uint8_t>(i), v);
        bank.present[static_cast<std::size_t>(i)] = present;
        bank.value[static_cast<std::size_t>(i)] = present ? v : 0;
    }
    bank.lastStatus = bank.value[zxr::kDapsr] & statusMask;
    bank.lastControl = bank.value[zxr::kDapcr];
    bank.lastData = bank.value[zxr::kDapdr];
}

}  // namespace

void MachineSnapshot::capture(Machine& machine) {
    captureBank(machine.processor(), zxr[static_cast<int>(ZxrDevice::processor)], 0x00FF);
    captureBank(machine.hub(), zxr[static_cast<int>(ZxrDevice::hub)]);
    captureBank(machine.systemRam(), zxr[static_cast<int>(ZxrDevice::systemRam)]);
    captureBank(machine.cartridgeSlot(), zxr[static_cast<int>(ZxrDevice::cartridgeSlot)]);
    captureBank(machine.videoDisplayProcessor(), zxr[static_cast<int>(ZxrDevice::video)]);
    machine.hub().peekBlock(memory.data(), 0, static_cast<std::uint32_t>(memory.size()));
    vram = machine.videoDisplayProcessor().vramContents();
    stopped = machine.isStopped();
    ++sequence;
}

}  // namespace quarvo
