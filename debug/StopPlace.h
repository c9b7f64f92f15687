// Naming the place where the processor is for people: "update_player+0x0C (player.c:42)".
#pragma once

#include <cstdint>
#include <string>

#include "debug/SymbolTable.h"

namespace quarvo {

class Machine;

// The label and source line of the address, "0x1234" when no label is near.
std::string describePlace(const SymbolTable& symbols, std::uint16_t address, const BankView& view);

// The stop as the message pane says it after "Stopped: ": "breakpoint at update_player+0x0C
// (player.c:42)" for an execute breakpoint, otherwise the cause followed by " at " and the place.
std::string describeStopPlace(Machine& machine, const SymbolTable& symbols);

}  // namespace quarvo
