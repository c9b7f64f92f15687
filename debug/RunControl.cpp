// The run control's goals: temporary execute breakpoints with a stack level for Step Over and Run
// to Cursor, the trace event for Step Out, and the interrupt events for an interrupt met by a
// single Step Over.
#include "debug/RunControl.h"

#include <cstring>
#include <string_view>

#include "debug/Breakpoints.h"
#include "debug/Disassembler.h"
#include "machine/Machine.h"
#include "machine/ZxrMap.h"

namespace quarvo {

namespace {

using Cpu = Processor;
constexpr std::uint8_t kInterruptEvents[2] = {zxr::cpu::kEventInterrupt, zxr::cpu::kEventNmi};

UnassembledLine decode(Machine& machine, std::uint16_t address) {
    UnassembledLine line;
    machine.processor().unassemble(address, line);
    return line;
}

bool isReturn(const UnassembledLine& line) {
    const std::string_view mnemonic = line.mnemonic;
    return mnemonic == "RET" || mnemonic == "RETI" || mnemonic == "RETN";
}

std::uint16_t stackPointer(Machine& machine) {
    return machine.processor().pair(Cpu::kSP);
}

}  // namespace

BankView bankViewOf(const Machine& machine) {
    BankView view;
    auto& slot = const_cast<Machine&>(machine).cartridgeSlot();
    const std::uint8_t registers[3] = {zxr::slot::kPf0r, zxr::slot::kPf1r, zxr::slot::kPf2r};
    for (int i = 0; i < 3; ++i) {
        std::uint16_t value = 0;
        if (slot.peekZxr(registers[i], value)) view.slot[i] = static_cast<std::uint8_t>(value);
    }
    return view;
}

bool stepsOverAsWhole(Machine& machine, std::uint16_t address) {
    const UnassembledLine line = decode(machine, address);
    const std::string_view m = line.mnemonic;
    return m == "CALL" || m == "RST" || m == "HALT" || m == "LDIR" || m == "LDDR" || m == "CPIR" ||
           m == "CPDR" || m == "INIR" || m == "INDR" || m == "OTIR" || m == "OTDR";
}

void RunControl::setTrace(Machine& machine, bool stop) {
    machine.processor().setEventControl(zxr::cpu::kEventTrace, stop ? zxr::cpu::kStopOnEvent : 0);
}

void RunControl::watchInterrupts(Machine& machine, bool watch) {
    auto& cpu = machine.processor();
    if (watch == watchingInterrupts_) return;
    for (int i = 0; i < 2; ++i) {
        if (watch) {
            savedInterruptControl_[i] = cpu.eventControlByte(kInterruptEvents[i]);
            cpu.setEventControl(kInterruptEvents[i], zxr::cpu::kStopOnEvent);
        } else {
            cpu.setEventControl(kInterruptEvents[i], savedInterruptControl_[i]);
        }
    }
    watchingInterrupts_ = watch;
}

void RunControl::runTo(Machine& machine, std::uint16_t address, std::int32_t stackLevel) {
    auto& cpu = machine.processor();
    goal_ = Goal::runTo;
    target_ = address;
    stackLevel_ = stackLevel;
    // A breakpoint the user already has there does the job and must stay after the run.
    const std::uint8_t attributes = cpu.memoryAttribute(address);
    temporaryBreakpoint_ = (attributes & kAttributeExecute) == 0;
    if (temporaryBreakpoint_)
        cpu.setMemoryAttribute(address, static_cast<std::uint8_t>(attributes | kAttributeExecute));
    setTrace(machine, false);
}

void RunControl::beginStepOver(Machine& machine) {
    finish(machine);
    const std::uint16_t pc = machine.processor().pair(Cpu::kPC);
    if (stepsOverAsWhole(machine, pc)) {
        runTo(machine, decode(machine, pc).nextAddress, stackPointer(machine));
        return;
    }
    // One instruction under the trace event; an interrupt taken after it stops on its own event
    // and is then run through to its return.
    goal_ = Goal::stepOverOne;
    setTrace(machine, true);
    watchInterrupts(machine, true);
}

void RunControl::beginStepOut(Machine& machine) {
    finish(machine);
    goal_ = Goal::stepOut;
    stackLevel_ = stackPointer(machine);
    lastWasReturn_ = isReturn(decode(machine, machine.processor().pair(Cpu::kPC)));
    setTrace(machine, true);
}

void RunControl::beginRunTo(Machine& machine, std::uint16_t address) {
    finish(machine);
    runTo(machine, address, -1);
}

bool RunControl::userStopStands(Machine& machine) {
    return !filter_ || filter_(machine);
}

bool RunControl::onStop(Machine& machine) {
    auto& cpu = machine.processor();
    // A bus fault or Suspend ends every goal; ECR would still tell the previous event.
    if (cpu.stopCause() != Cpu::StopCause::event) return true;
    const auto code = static_cast<std::uint8_t>(cpu.exceptionCause() & 0xFF);
    const std::uint16_t data = cpu.exceptionData();
    const std::uint16_t sp = stackPointer(machine);
    switch (goal_) {
        case Goal::none:
            break;
        case Goal::stepOverOne:
            if (code == zxr::cpu::kEventInterrupt || code == zxr::cpu::kEventNmi) {
                // The interrupt's return address is on the stack; run until it comes back there.
                watchInterrupts(machine, false);
                std::uint8_t word[2];
                machine.hub().peekBlock(word, sp, 2);
                runTo(machine, static_cast<std::uint16_t>(word[0] | (word[1] << 8)), sp + 2);
                cpu.setStopFlag(false);
                return false;
            }
            if (code == zxr::cpu::kEventTrace) return true;
            break;
        case Goal::runTo:
            if (code == zxr::cpu::kEventExecute && data == target_) {
                if (stackLevel_ < 0 || sp >= stackLevel_) return true;
                // A deeper call of the same routine (recursion) passed the return address.
                if (temporaryBreakpoint_) {
                    cpu.setStopFlag(false);
                    return false;
                }
            }
            break;
        case Goal::stepOut:
            if (code == zxr::cpu::kEventTrace) {
                if (lastWasReturn_ && sp > stackLevel_) return true;
                lastWasReturn_ = isReturn(decode(machine, cpu.pair(Cpu::kPC)));
                cpu.setStopFlag(false);
                return false;
            }
            break;
    }
    if (userStopStands(machine)) return true;
    // The condition said no: go on as if the breakpoint were not there.
    if (goal_ == Goal::stepOut) lastWasReturn_ = isReturn(decode(machine, cpu.pair(Cpu::kPC)));
    cpu.setStopFlag(false);
    return false;
}

void RunControl::finish(Machine& machine) {
    auto& cpu = machine.processor();
    if (temporaryBreakpoint_) {
        const std::uint8_t attributes = cpu.memoryAttribute(target_);
        cpu.setMemoryAttribute(target_, static_cast<std::uint8_t>(attributes & ~kAttributeExecute));
        temporaryBreakpoint_ = false;
    }
    watchInterrupts(machine, false);
    goal_ = Goal::none;
    stackLevel_ = -1;
}

}  // namespace quarvo
