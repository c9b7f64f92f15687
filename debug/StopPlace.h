// Naming the place where the processor is for people: "update_player+0x0C (player.c:42)".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "debug/Disassembler.h"
#include "debug/SymbolTable.h"

namespace quarvo {

class Machine;

// The label and source line of the address, "0x1234" when no label is near.
std::string describePlace(const SymbolTable& symbols, std::uint16_t address, const BankView& view);

// The address an instruction names: a branch target (JR and DJNZ by their displacement, RST by its
// vector) or a "$XXXX" operand. `branch` says whether it is code.
std::optional<std::uint16_t> operandAddress(const UnassembledLine& line, bool& branch);

// The label of the address an instruction names, as the listing's comment column shows it: the
// nearest label with its offset for code ("loop+0x04"), only an exact label for data; "" when none.
std::string operandLabel(const UnassembledLine& line, const SymbolTable& symbols,
                         const BankView& view);

// The stop as the message pane says it after "Stopped: ": "breakpoint at update_player+0x0C
// (player.c:42)" for an execute breakpoint, "data breakpoint: write of total at main+0x1A
// (main.c:57)" for a memory one, otherwise the cause followed by " at " and the place.
std::string describeStopPlace(Machine& machine, const SymbolTable& symbols);

// What started the run that ended in the stop.
enum class RunCommand : std::uint8_t {
    go,
    stepInto,
    stepOver,
    stepOut,
    runToCursor,
    stepOverLine,
    stepIntoLine,
};

// The one text of a stop for every client: "Step Over done at add_one+0x02 (main.c:34)" when the
// command reached its goal (`goalReached`, from the run control; Step Into's one instruction is
// always its goal), else "Stopped: " and describeStopPlace (a breakpoint met on the way, a fault).
std::string describeRunStop(Machine& machine, const SymbolTable& symbols, RunCommand command,
                            bool goalReached);

}  // namespace quarvo
