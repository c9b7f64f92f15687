// The one instantiation of the processor on the flat bus that tests, tools and benchmarks link against.
#include "cpu/FlatProcessor.h"

namespace quarvo {

template class BasicProcessor<FlatBus>;

}  // namespace quarvo
