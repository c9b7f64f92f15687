// Fuzz target: random text as a kept breakpoint file, and as a condition parsed and evaluated on a
// machine; whatever parses is then added to a breakpoint book and met at a stop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debug/BreakpointBook.h"
#include "debug/BreakpointStore.h"
#include "debug/Expression.h"
#include "debug/SymbolTable.h"
#include "machine/Machine.h"

namespace {

struct Rig {
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(32768, 0x00);
    std::unique_ptr<quarvo::Machine> machine = std::make_unique<quarvo::Machine>();
    quarvo::SymbolTable symbols;
    Rig() {
        machine->powerOnSelfTest(image.data(), image.size(), quarvo::Machine::kStandardConfig);
        machine->reset();
        symbols.addLabel("_total", 0xC000);
        symbols.addLabel("table", 0xFFFE);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto expression = quarvo::Expression::parse(text, &rig.symbols, error))
        (void)expression->evaluate(*rig.machine, static_cast<std::uint32_t>(size));

    const auto saved = quarvo::parseBreakpointFile(text);
    if (!saved) return 0;
    quarvo::BreakpointBook book;
    for (const quarvo::UserBreakpoint& bp : saved->entries) {
        book.add(*rig.machine, bp, &rig.symbols, error);
        (void)book.stopStands(*rig.machine);
    }
    book.followLabels(*rig.machine, rig.symbols);
    (void)quarvo::formatBreakpointFile(*saved);
    for (const quarvo::UserBreakpoint& bp : book.entries()) book.remove(*rig.machine, bp.id);
    return 0;
}
