// The machine profile chosen at power-on: the simplified machine the debugger is built around, or a
// machine that behaves as a Master System console does.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarvo {

enum class MachineProfile : std::uint8_t {
    // 250 cycles a line, no sprite limit or flags, reads of ports 0x00-0x3F fault, undocumented
    // instructions are invalid codes and F bits 3 and 5 are never set.
    standard,
    // 228 cycles a line, the console's video details, ports 0x00-0x3F read 0xFF, every Z80
    // instruction executes with the Z80's own flag bits 3 and 5.
    hardware,
};

// The mode pane's text: the machine mode (MCR bit 7: Master System, else Game Gear) and, for a
// Master System, whether it runs on the hardware profile.
constexpr std::string_view machineModeCaption(bool masterSystem, MachineProfile profile) {
    if (!masterSystem) return "Game Gear";
    return profile == MachineProfile::hardware ? "Master System (hardware)" : "Master System";
}

}  // namespace quarvo
