// The unprefixed opcode page.
#pragma once

// Included at the end of cpu/Processor.h.

namespace quarvo {

template <class Bus>
void BasicProcessor<Bus>::dispatchBase() {
    // Execution is being built page by page; until then every code takes the invalid path.
    invalidOpcode();
}

}  // namespace quarvo
