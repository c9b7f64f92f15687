// Where the ZPR80 differs from the Z80 the vectors were taken from: each difference as an explicit rule.
#pragma once

#include <cstdint>
#include <string>

#include "VectorHarness.h"

namespace quarvo::vectors {

// An opcode as the vector files name it: the key ("3e", "cb46", "ddcb46") and its class.
struct Opcode {
    std::string key;
    std::string cls;
};

// The codes the ZPR80 does not execute: it raises event 0x01 at the first prefix, changes nothing
// and charges nothing.
bool isInvalid(const Opcode& op);

// HALT leaves PC on itself instead of stepping past it.
bool isHalt(const Opcode& op);

// What the ZPR80 expects after the instruction, given the state before it, the vector's state after
// it and the T-states it took. Everything the rules do not touch is the vector's value.
Registers expectedAfter(const Opcode& op, const Registers& before, const Registers& vectorAfter,
                        unsigned tstates);

}  // namespace quarvo::vectors
