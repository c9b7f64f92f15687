// Stop reports with labels and source lines.
#include "debug/StopPlace.h"

#include <cstdio>

#include "debug/RunControl.h"
#include "machine/Machine.h"
#include "machine/StopReport.h"
#include "machine/ZxrMap.h"

namespace quarvo {

std::string describePlace(const SymbolTable& symbols, std::uint16_t address, const BankView& view) {
    std::string label = symbols.describe(address, view);
    if (label.empty()) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", address);
        label = hex;
    }
    const std::string line = symbols.describeLine(address, view);
    return line.empty() ? label : label + " (" + line + ")";
}

std::string describeStopPlace(Machine& machine, const SymbolTable& symbols) {
    const Processor& cpu = machine.processor();
    const BankView view = bankViewOf(machine);
    const std::uint16_t pc = cpu.pair(Processor::kPC);
    if (cpu.isStopped() && cpu.stopCause() == Processor::StopCause::event &&
        (cpu.exceptionCause() & 0xFF) == zxr::cpu::kEventExecute) {
        return "breakpoint at " + describePlace(symbols, cpu.exceptionData(), view);
    }
    return describeStopCause(machine) + " at " + describePlace(symbols, pc, view);
}

}  // namespace quarvo
