// Fuzz target: random text as a kept breakpoint file, and as a condition parsed and evaluated on a
// machine (also as a C expression in a function's frame, with C types, locals and casts); whatever
// parses is then added to a breakpoint book and met at a stop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debug/BreakpointBook.h"
#include "debug/BreakpointStore.h"
#include "debug/CFrames.h"
#include "debug/Expression.h"
#include "debug/SymbolReaders.h"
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
        readSymbols(
            "T:Fm$actor[({0}S:S$x$0_0$0({1}SC:U),Z,0,0)({1}S:S$hp$0_0$0({2}SI:S),Z,0,0)]\n"
            "S:G$count$0_0$0({2}SI:U),E,0,0\nS:G$score$0_0$0({4}SL:S),E,0,0\n"
            "S:G$crew$0_0$0({9}DA3d,STactor:S),E,0,0\n"
            "S:G$lead$0_0$0({2}DG,STactor:S),E,0,0\n"
            "S:Lm.walk$n$1_0$1({1}SC:U),B,1,4\nS:Lm.walk$who$1_0$1({3}STactor:S),B,1,-3\n"
            "S:Lm.walk$a$1_0$1({2}SI:U),R,0,0,[l,h]\n"
            "L:G$count$0_0$0:C100\nL:G$score$0_0$0:C102\nL:G$crew$0_0$0:C110\n"
            "L:G$lead$0_0$0:FFFF\nL:G$walk$0$0:0100\nL:XG$walk$0$0:0120\n",
            quarvo::SymbolFormat::cdb, symbols);
        frame.function = &symbols.cSymbols().functions().front();
        frame.framePointer = 0xFFFE;  // locals that wrap around the address space
    }
    quarvo::CFrameScope frame;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto expression = quarvo::Expression::parse(text, &rig.symbols, error))
        (void)expression->evaluate(*rig.machine, static_cast<std::uint32_t>(size));
    if (const auto expression = quarvo::Expression::parse(text, &rig.symbols, error, &rig.frame)) {
        (void)expression->evaluate(*rig.machine);
        (void)expression->placeOf(*rig.machine);
    }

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
