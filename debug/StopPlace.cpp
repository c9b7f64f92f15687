// Stop reports with labels and source lines.
#include "debug/StopPlace.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "debug/RunControl.h"
#include "machine/Machine.h"
#include "machine/StopReport.h"
#include "machine/ZxrMap.h"

namespace quarvo {

std::optional<std::uint16_t> operandAddress(const UnassembledLine& line, bool& branch) {
    const std::string_view m = line.mnemonic;
    branch = m == "JP" || m == "CALL" || m == "JR" || m == "DJNZ" || m == "RST";
    if (m == "JR" || m == "DJNZ") {
        const auto displacement = static_cast<std::int8_t>(line.bytes[1]);
        return static_cast<std::uint16_t>(line.address + 2 + displacement);
    }
    if (m == "RST") return static_cast<std::uint16_t>(line.bytes[0] & 0x38);
    for (const char* operand : {line.operand1, line.operand2}) {
        const char* dollar = std::strchr(operand, '$');
        if (!dollar || std::strlen(dollar) < 5) continue;
        unsigned value = 0;
        int used = 0;
        if (std::sscanf(dollar + 1, "%4X%n", &value, &used) == 1 && used == 4)
            return static_cast<std::uint16_t>(value);
    }
    return std::nullopt;
}

std::string operandLabel(const UnassembledLine& line, const SymbolTable& symbols,
                         const BankView& view) {
    if (symbols.empty()) return {};
    bool branch = false;
    const auto target = operandAddress(line, branch);
    if (!target) return {};
    if (branch) return symbols.describe(*target, view);
    const Label* label = symbols.labelAt(*target, view);
    return label ? label->name : std::string();
}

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
