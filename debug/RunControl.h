// Step Over, Step Out and Run to Cursor, and the decision the worker makes at every stop of the
// processor: stand, or resume at once (a temporary breakpoint met too deep in a recursion, the
// next instruction of a Step Out, a breakpoint whose condition is false). Everything goes through
// the processor's own breakpoint and stop machinery; nothing here knows about windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "debug/SymbolTable.h"

namespace quarvo {

class Machine;

// What the mapper shows now, for bank-aware symbol lookups.
BankView bankViewOf(const Machine& machine);

// Whether the instruction at PC is stepped over as a whole: a CALL, an RST, a repeating block
// instruction or a HALT.
bool stepsOverAsWhole(Machine& machine, std::uint16_t address);

class RunControl {
  public:
    enum class Goal : std::uint8_t { none, stepOverOne, runTo, stepOut };

    // Called at a stop the run control did not ask for (a user's breakpoint): true when it stands.
    // The worker thread calls it; conditions are evaluated there.
    using StopFilter = std::function<bool(Machine&)>;

    // User-interface thread, machine suspended: set up the run. The caller then starts the worker
    // as Step Into does (the trace event stays as each goal needs it).
    void beginStepOver(Machine& machine);
    void beginStepOut(Machine& machine);
    void beginRunTo(Machine& machine, std::uint16_t address);
    // Plain Go and Step Into: no goal, but user breakpoint filters still apply.
    void beginPlain() { goal_ = Goal::none; }

    // Worker thread, when the processor has stopped inside a frame: true when the stop stands
    // (the goal is reached or given up), false when the processor was resumed and the frame goes
    // on.
    bool onStop(Machine& machine);
    // Any stop that ends the run (also Suspend): temporary breakpoints and events are put back.
    void finish(Machine& machine);
    // After a reset every attribute and event is cleared anyway.
    void forget() {
        goal_ = Goal::none;
        temporaryBreakpoint_ = false;
        watchingInterrupts_ = false;
    }

    Goal goal() const { return goal_; }
    // The execute bit a goal set for itself (not a user's breakpoint), while the run lasts.
    std::optional<std::uint16_t> temporaryBreakpoint() const {
        return temporaryBreakpoint_ ? std::optional<std::uint16_t>(target_) : std::nullopt;
    }
    void setStopFilter(StopFilter filter) { filter_ = std::move(filter); }

  private:
    void runTo(Machine& machine, std::uint16_t address, std::int32_t stackLevel);
    void setTrace(Machine& machine, bool stop);
    void watchInterrupts(Machine& machine, bool watch);
    bool userStopStands(Machine& machine);

    Goal goal_ = Goal::none;
    std::uint16_t target_ = 0;
    std::int32_t stackLevel_ = -1;  // the run-to stops only with SP at or above it; -1: any SP
    bool temporaryBreakpoint_ = false;
    bool watchingInterrupts_ = false;
    std::uint8_t savedInterruptControl_[2]{};
    bool lastWasReturn_ = false;
    StopFilter filter_;
};

}  // namespace quarvo
