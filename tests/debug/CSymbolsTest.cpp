// The .cdb's C records: type chains as SDCC writes them, values for people, variables, structures
// and function extents read into the symbol table.
#include <gtest/gtest.h>

#include <tuple>

#include "debug/CSymbols.h"
#include "debug/SymbolReaders.h"
#include "debug/SymbolTable.h"

namespace quarvo {
namespace {

TEST(CSymbols, TypeChainsAsTheCompilerWritesThem) {
    const struct {
        const char* chain;
        CType::Kind kind;
        std::uint32_t size;
        const char* text;
    } cases[] = {
        {"({1}SC:U)", CType::Kind::integer, 1, "unsigned char"},
        {"({1}SC:S)", CType::Kind::integer, 1, "char"},
        {"({2}SI:U)", CType::Kind::integer, 2, "unsigned int"},
        {"({4}SL:S)", CType::Kind::integer, 4, "long"},
        {"({4}SF:S)", CType::Kind::floating, 4, "float"},
        {"({2}DG,SC:U)", CType::Kind::pointer, 2, "unsigned char *"},
        {"({2}DG,DG,SI:S)", CType::Kind::pointer, 2, "int **"},
        {"({10}DA10d,SC:U)", CType::Kind::array, 10, "unsigned char [10]"},
        {"({8}DA4d,SI:S)", CType::Kind::array, 8, "int [4]"},
        {"({4}STpoint:S)", CType::Kind::structure, 4, "struct point"},
        {"({2}DF,SI:U)", CType::Kind::function, 2, "unsigned int ()"},
        {"({1}:S)", CType::Kind::integer, 1, "_Bool"},  // SDCC's bool has no letters
        {"({2}DF,:S)", CType::Kind::function, 2, "_Bool ()"},
        {"({12}DA3d,STactor:S)", CType::Kind::array, 12, "struct actor [3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chain);
        const auto type = parseCdbType(c.chain);
        ASSERT_TRUE(type.has_value());
        EXPECT_EQ(type->kind, c.kind);
        EXPECT_EQ(type->size, c.size);
        EXPECT_EQ(type->text, c.text);
    }
    const auto array = parseCdbType("({8}DA4d,SI:S)");
    ASSERT_TRUE(array && array->inner);
    EXPECT_EQ(array->count, 4u);
    EXPECT_EQ(array->inner->size, 2u);
    // Only the outermost size is written: elements of structures (and of nested arrays) get
    // their share of it, or every element would sit at the first one's address.
    for (const auto& [chain, element, innermost] : {std::tuple{"({12}DA3d,STactor:S)", 4u, 4u},
                                                    std::tuple{"({24}DA2d,DA3d,STa:S)", 12u, 4u}}) {
        const auto nested = parseCdbType(chain);
        ASSERT_TRUE(nested && nested->inner) << chain;
        EXPECT_EQ(nested->inner->size, element) << chain;
        const CType* inside = nested->inner.get();
        while (inside->inner) inside = inside->inner.get();
        EXPECT_EQ(inside->size, innermost) << chain;
    }
    for (const char* bad : {"", "{1}SC:U", "({x}SC:U)", "({1}SZ:U)", "({1}SC:Q)", "({1}SC)",
                            "({2}DA,SC:U)", "({2}DQ,SC:U)", "(", "({1}"}) {
        EXPECT_FALSE(parseCdbType(bad).has_value()) << bad;
    }
}

TEST(CSymbols, ValuesAreShownAsCShowsThem) {
    const auto value = [](const char* chain, std::initializer_list<std::uint8_t> bytes) {
        const std::vector<std::uint8_t> b(bytes);
        return formatCValue(*parseCdbType(chain), b.data(), b.size());
    };
    EXPECT_EQ(value("({1}SC:U)", {0x41}), "65 'A'");
    EXPECT_EQ(value("({1}SC:S)", {0xFF}), "-1");
    EXPECT_EQ(value("({2}SI:U)", {0x34, 0x12}), "4660");
    EXPECT_EQ(value("({2}SI:S)", {0xFE, 0xFF}), "-2");
    EXPECT_EQ(value("({4}SL:S)", {0x00, 0x00, 0x00, 0x80}), "-2147483648");
    EXPECT_EQ(value("({2}DG,SC:U)", {0x10, 0xC0}), "0xC010");
    EXPECT_EQ(value("({4}DA4d,SC:U)", {1, 2, 3, 4}), "[4]");
    EXPECT_EQ(value("({2}SI:U)", {0x34}), "52");  // fewer bytes than the type: what there is
}

TEST(CSymbols, TheCdbReaderKeepsVariablesStructuresAndFunctionExtents) {
    SymbolTable table;
    const ReadCounts counts = readSymbols(
        "M:main\n"
        "T:Fmain$point[({0}S:S$x$0_0$0({2}SI:S),Z,0,0)({2}S:S$y$0_0$0({2}SI:S),Z,0,0)]\n"
        "S:G$total$0_0$0({2}SI:U),E,0,0\n"
        "S:G$ahead$0_0$0({2}DG,STlater:S),E,0,0\n"
        "T:Fmain$later[({0}S:S$a$0_0$0({1}SC:U),Z,0,0)({1}S:S$b$0_0$0({4}SL:S),Z,0,0)]\n"
        "S:G$alive$0_0$0({2}DF,:S),C,0,0\n"
        "S:Fmain$where$0_0$0({4}STpoint:S),E,0,0\n"
        "S:G$vdp_control$0_0$0({1}SC:U),I,0,0\n"
        "S:Lmain.f$n$1_0$0({1}SC:U),R,0,0,[a]\n"
        "S:G$f$0_0$0({2}DF,SV:S),C,0,0\n"
        "S:G$broken$0_0$0({1}SZ:U),E,0,0\n"
        "T:Fmain$bad[({0}S:S$x$0_0$0({2}SI:S),Z,0,0\n"
        "L:G$total$0_0$0:C003\n"
        "L:G$f$0$0:100\n"
        "L:C$main.c$3$0_0$1:100\n"
        "L:XG$f$0$0:10A\n"
        "L:G$banked$0$0:28000\n"
        "L:XG$banked$0$0:2800D\n",
        SymbolFormat::cdb, table);
    EXPECT_EQ(counts.notUnderstood, 2u);  // the unknown type and the unclosed structure

    const CSymbols& c = table.cSymbols();
    const CVariable* total = c.variable("total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->type.text, "unsigned int");
    ASSERT_NE(table.find("total"), nullptr);
    EXPECT_EQ(table.find("total")->address, 0xC003);
    const CVariable* where = c.variable("where");
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->module, "main");
    EXPECT_EQ(c.variable("vdp_control")->space, 'I');
    EXPECT_EQ(c.variable("n"), nullptr);  // locals are not globals
    EXPECT_EQ(c.variable("f"), nullptr);  // functions are not variables

    const CStruct* point = c.structure("point");
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->members.size(), 2u);
    EXPECT_EQ(point->members[1].name, "y");
    EXPECT_EQ(point->members[1].offset, 2u);
    // A pointer read before its structure's definition learns the structure's size from it.
    const CVariable* ahead = c.variable("ahead");
    ASSERT_TRUE(ahead && ahead->type.inner);
    EXPECT_EQ(ahead->type.inner->size, 5u);
    EXPECT_EQ(c.structSize("later"), 5u);

    ASSERT_NE(table.functionAt(0x105), nullptr);
    EXPECT_EQ(table.functionAt(0x105)->name, "f");
    EXPECT_EQ(table.functionAt(0x10B), nullptr);
    EXPECT_NE(table.functionAt(0x8003, BankView{{0, 1, 2}}), nullptr);
    EXPECT_EQ(table.functionAt(0x8003, BankView{{0, 1, 3}}), nullptr);  // another bank there
    // A C line covers its function's code, not library code linked after the function.
    EXPECT_EQ(table.describeLine(0x105), "main.c:3");
    EXPECT_EQ(table.describeLine(0x10B), "");
}

// The local records SDCC writes (the C test cartridge's own lines), and broken ones, which are
// counted and leave nothing behind.
TEST(CSymbols, LocalRecordsGiveTheirPlaceInTheFrame) {
    const struct {
        const char* record;
        bool understood;
        CLocal::Place place;
        std::int32_t offset;
        const char* registers;
    } cases[] = {
        {"S:Lvalues.depth_sum$n$1_0$6({1}SC:U),B,1,4", true, CLocal::Place::stack, 4, ""},
        {"S:Lvalues.depth_sum$here$1_0$7({2}SI:S),B,1,-6", true, CLocal::Place::stack, -6, ""},
        {"S:Lvalues.hurt$a$1_0$0({2}DG,STactor:S),R,0,0,[e,d]", true, CLocal::Place::registers, 0,
         "e,d"},
        {"S:Lvalues.actor_alive$a$1_0$4({2}DG,STactor:S),R,0,0,[]", true, CLocal::Place::registers,
         0, ""},
        {"S:Lvalues.hurt$times$1_0$3({1}SC:U),E,0,0", true, CLocal::Place::fixed, 0, ""},
        {"S:Lvalues.f$x$1_0$0({1}SC:U),B,1", false, {}, 0, ""},
        {"S:Lvalues.f$x$1_0$0({1}SC:U),B,1,four", false, {}, 0, ""},
        {"S:Lvalues.f$x$1_0$0({1}SC:U),B,1,-99999", false, {}, 0, ""},
        {"S:Lvaluesf$x$1_0$0({1}SC:U),B,1,4", false, {}, 0, ""},
        {"S:Lvalues.f$x$one_0$0({1}SC:U),B,1,4", false, {}, 0, ""},
        {"S:Lvalues.f$x$1_0$0({1}SC:U),R,0,0,[e,d", false, {}, 0, ""},
        {"S:Lvalues.f$x$1_0$0({1}SZ:U),B,1,4", false, {}, 0, ""},
        {"S:L.f$$1_0$0({1}SC:U),B,1,4", false, {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        SymbolTable table;
        const ReadCounts counts =
            readSymbols(std::string(c.record) + "\n", SymbolFormat::cdb, table);
        EXPECT_EQ(counts.notUnderstood, c.understood ? 0u : 1u);
        std::string_view record = c.record;
        const std::string function(
            record.substr(record.find('.') + 1, record.find('$') - record.find('.') - 1));
        const std::vector<const CLocal*> locals = table.cSymbols().localsOf(function);
        ASSERT_EQ(locals.size(), c.understood ? 1u : 0u);
        if (!c.understood) continue;
        EXPECT_EQ(locals[0]->place, c.place);
        EXPECT_EQ(locals[0]->offset, c.offset);
        EXPECT_EQ(locals[0]->registers, c.registers);
        EXPECT_EQ(locals[0]->level, 1);
    }
    // The compiler's spill places are no names of the program; a static learns its address.
    SymbolTable table;
    readSymbols(
        "S:Lvalues.values_setup$sloc0$0_1$0({1}SC:U),B,1,-1\n"
        "S:Lvalues.hurt$times$1_0$3({1}SC:U),E,0,0\n"
        "L:Lvalues.hurt$times$1_0$3:C01E\n",
        SymbolFormat::cdb, table);
    EXPECT_TRUE(table.cSymbols().localsOf("values_setup").empty());
    const CLocal* times = table.cSymbols().local("hurt", "times");
    ASSERT_NE(times, nullptr);
    EXPECT_TRUE(times->hasAddress);
    EXPECT_EQ(times->address, 0xC01Eu);
}

}  // namespace
}  // namespace quarvo
