// The processor on the flat test bus, instantiated once in the core library.
#pragma once

#include "cpu/FlatBus.h"
#include "cpu/Processor.h"

namespace quarvo {

extern template class BasicProcessor<FlatBus>;
using FlatProcessor = BasicProcessor<FlatBus>;

}  // namespace quarvo
