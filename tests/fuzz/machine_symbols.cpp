// Fuzz target: random text through every symbol reader, then the lookups the listing and the
// go-to fields make on whatever table came out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "debug/SymbolReaders.h"
#include "debug/SymbolTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the reader, so one corpus serves all five.
    const auto format = static_cast<quarvo::SymbolFormat>(data[0] % 5);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    quarvo::SymbolTable table;
    quarvo::readSymbols(text, format, table);
    const quarvo::BankView view{{0, 1, static_cast<std::uint8_t>(size & 0xFF)}};
    for (std::uint32_t address = 0; address <= 0xFFFF; address += 0x1001) {
        const auto at = static_cast<std::uint16_t>(address);
        (void)table.describe(at, view);
        (void)table.describeLine(at, view);
        (void)table.labelAt(at, view);
    }
    (void)table.completions(text.substr(0, 3));
    (void)quarvo::parseAddressOrLabel(text.substr(0, 8), &table);
    return 0;
}
