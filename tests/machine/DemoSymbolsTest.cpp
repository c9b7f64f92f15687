// The demo cartridge's own build leaves its label file beside the image, where opening finds it.
#include <gtest/gtest.h>

#include "debug/SymbolReaders.h"

namespace quarvo {
namespace {

#ifdef QUARVO_DEMO_IMAGE
TEST(DemoSymbols, TheAssemblersLabelFileIsReadBesideTheImage) {
    SymbolTable symbols;
    const auto loads = loadSymbolsBeside(QUARVO_DEMO_IMAGE, symbols);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].ok);
    EXPECT_EQ(loads[0].message, "");
    const Label* start = symbols.find("start");
    ASSERT_NE(start, nullptr);
    EXPECT_GT(start->address, 0);
    EXPECT_EQ(symbols.describe(static_cast<std::uint16_t>(start->address + 1)), "start+0x01");
}
#endif

}  // namespace
}  // namespace quarvo
