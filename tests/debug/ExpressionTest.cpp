// Breakpoint conditions: what the parser refuses and why, and the values of expressions on a real
// machine (registers, pairs, flags, byte and word reads, labels, the hit count, precedence).
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "debug/CFrames.h"
#include "debug/Expression.h"
#include "debug/SymbolReaders.h"
#include "debug/SymbolTable.h"
#include "machine/Machine.h"

namespace quarvo {
namespace {

struct ErrorCase {
    const char* text;
    const char* reason;
};

const ErrorCase kErrors[] = {
    {"", "an expression is expected"},
    {"   ", "an expression is expected"},
    {"foo == 1", "unknown name 'foo'"},
    {"(A + 1", "')' expected at 7"},
    {"[HL", "']' expected at 4"},
    {"A = 1", "'==' expected at 3"},
    {"A == ", "a value is expected at 6"},
    {"A +* 2", "a value is expected at 4"},
    {"A 1", "unexpected '1' at 3"},
    {"12z", "'12z' is not a number at 1"},
    {"$", "'$' is not a number at 1"},
    {"$G0", "'$G0' is not a number at 1"},
    {"99999999999999999999", "'99999999999999999999' is too large at 1"},
    {"[HL].x", "'.w' or '.b' expected at 5"},
    {"IX'", "unknown register 'IX''"},
    {"Player == 1", "unknown name 'Player'"},  // labels are case-sensitive
    {"#", "a value is expected at 1"},
};

TEST(ExpressionParse, RefusesMalformedTextWithItsReason) {
    SymbolTable symbols;
    symbols.addLabel("player", 0xC001);
    for (const ErrorCase& c : kErrors) {
        std::string error = "stale";
        EXPECT_FALSE(Expression::parse(c.text, &symbols, error).has_value()) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

TEST(ExpressionParse, RefusesNestingTooDeepWithoutCrashing) {
    std::string error;
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_FALSE(Expression::parse(deep, nullptr, error).has_value());
    EXPECT_EQ(error, "the expression is nested too deeply");
    const std::string negations(5000, '-');
    EXPECT_FALSE(Expression::parse(negations + "1", nullptr, error).has_value());
    // A long flat chain needs no deep stack and is fine.
    std::string chain = "1";
    for (int i = 0; i < 500; ++i) chain += "+1";
    std::string chainError;
    const auto flat = Expression::parse(chain, nullptr, chainError);
    ASSERT_TRUE(flat.has_value()) << chainError;
    Machine machine;
    EXPECT_EQ(flat->evaluate(machine), 501);
    // Right-leaning chains grow the evaluation stack: a modest one works, a long one is refused
    // before it could overrun it.
    std::string right = "1";
    for (int i = 0; i < 15; ++i) right = "1+(" + right + ")";
    const auto modest = Expression::parse(right, nullptr, chainError);
    ASSERT_TRUE(modest.has_value()) << chainError;
    EXPECT_EQ(modest->evaluate(machine), 16);
    for (int i = 0; i < 30; ++i) right = "1+(" + right + ")";
    EXPECT_FALSE(Expression::parse(right, nullptr, error).has_value());
    EXPECT_EQ(error, "the expression is nested too deeply");
}

class ExpressionValue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(machine->powerOnSelfTest(image.data(), image.size(), Machine::kStandardConfig));
        ASSERT_TRUE(machine->reset());
        Processor& cpu = machine->processor();
        cpu.setReg8(Processor::kA, 0x10);
        cpu.setReg8(Processor::kF, Processor::kFlagZ | Processor::kFlagC);
        cpu.setPair(Processor::kBC, 0x1234);
        cpu.setPair(Processor::kDE, 0x00FF);
        cpu.setPair(Processor::kHL, 0xC000);
        cpu.setPair(Processor::kIX, 0xC010);
        cpu.setPair(Processor::kIY, 0xC020);
        cpu.setPair(Processor::kSP, 0xDFF0);
        cpu.setPair(Processor::kPC, 0x0123);
        cpu.setPair(Processor::kHL2, 0xBEEF);
        cpu.setReg8(Processor::kI, 0x3F);
        const std::pair<std::uint16_t, std::uint8_t> ram[] = {
            {0xC000, 0x5A}, {0xC001, 0xA5}, {0xC015, 0x77}, {0xC01E, 0x21},
            {0xDFF0, 0x34}, {0xDFF1, 0x12}, {0xFFFF, 0x02}};
        for (const auto& [at, value] : ram) machine->hub().writeByte(at, value);
        image[0x0005] = 0x99;  // cartridge memory is read like RAM
        symbols.addLabel("_total", 0xC000);
        symbols.addLabel("player_x", 0xC001);
        symbols.addLabel("table", 0xC015);
        symbols.addLabel("HL_copy", 0xC01E);
    }

    std::int64_t value(const char* text, std::uint32_t hits = 0) {
        std::string error;
        const auto expression = Expression::parse(text, &symbols, error);
        EXPECT_TRUE(expression.has_value()) << text << ": " << error;
        if (!expression) return -999999;
        EXPECT_EQ(expression->text(), text);
        return expression->evaluate(*machine, hits);
    }

    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(3 * 16384, 0x00);
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    SymbolTable symbols;
};

struct ValueCase {
    const char* text;
    std::int64_t value;
};

const ValueCase kValues[] = {
    // Numbers in every notation.
    {"$10", 0x10},
    {"0x10", 0x10},
    {"10h", 0x10},
    {"0FFh", 0xFF},
    {"10", 10},
    {"0b101", 5},
    // Registers, any case; pairs, the shadow set, index halves, I; flags.
    {"A", 0x10},
    {"a == $10", 1},
    {"B", 0x12},
    {"c", 0x34},
    {"BC", 0x1234},
    {"de", 0x00FF},
    {"HL", 0xC000},
    {"IXH", 0xC0},
    {"ixl", 0x10},
    {"IY", 0xC020},
    {"SP", 0xDFF0},
    {"PC", 0x0123},
    {"HL'", 0xBEEF},
    {"I", 0x3F},
    {"AF", 0x1041},
    {"ZF", 1},
    {"CF", 1},
    {"SF", 0},
    {"NF", 0},
    {"ZF && !SF", 1},
    // Byte and word reads: Z80 style, brackets, words.
    {"(HL)", 0x5A},
    {"(hl) != 0", 1},
    {"(IX+5)", 0x77},
    {"(IY - 2)", 0x21},
    {"(SP)", 0x34},
    {"[SP].w", 0x1234},
    {"word[SP]", 0x1234},
    {"[$C000]", 0x5A},
    {"[$C000].W", 0xA55A},
    {"[HL+1]", 0xA5},
    {"byte[5]", 0x99},
    {"[$FFFF]", 0x02},
    {"[$FFFF].w", 0x0002 | 0x00 << 8},  // wraps to address 0, the cartridge's first byte
    // Labels: plain, SDCC's underscore, Z80 style read, inside brackets.
    {"player_x", 0xC001},
    {"total", 0xC000},
    {"_total", 0xC000},
    {"(player_x)", 0xA5},
    {"(table)", 0x77},
    {"[table]", 0x77},
    {"[total].w", 0xA55A},
    {"(HL_copy)", 0x21},
    // Parentheses that only group.
    {"(5)", 5},
    {"(2 + 3) * 4", 20},
    {"(A)", 0x10},
    {"(HL + 1)", 0xC001},
    // Precedence and associativity as in C.
    {"2 + 3 * 4", 14},
    {"10 - 4 - 3", 3},
    {"100 / 10 / 5", 2},
    {"1 << 4 + 1", 32},
    {"1 + 2 == 3", 1},
    {"5 & 3 == 3", 1},  // == binds tighter than &
    {"6 ^ 3 | 8", 13},
    {"1 || 0 && 0", 1},
    {"-2 * 3", -6},
    {"- -4", 4},
    {"~0", -1},
    {"!5", 0},
    {"!0", 1},
    {"7 % 3", 1},
    {"3 < 4", 1},
    {"4 <= 4", 1},
    {"5 > 6", 0},
    {"6 >= 7", 0},
    {"3 != 3", 0},
    {"-8 >> 1", -4},
    // Never a trap.
    {"5 / 0", 0},
    {"5 % 0", 0},
    {"1 << 64", 0},
    {"1 << -1", 0},
    {"0x7FFFFFFFFFFFFFFF + 1", std::numeric_limits<std::int64_t>::min()},
    {"(0 - 0x7FFFFFFFFFFFFFFF - 1) / -1", std::numeric_limits<std::int64_t>::min()},
    // A condition as a user writes it.
    {"A == $10 && (HL) != 0", 1},
};

TEST_F(ExpressionValue, EvaluatesOnTheMachine) {
    for (const ValueCase& c : kValues) EXPECT_EQ(value(c.text), c.value) << c.text;
}

TEST_F(ExpressionValue, HitsIsTheCountGiven) {
    EXPECT_EQ(value("hits"), 0);
    EXPECT_EQ(value("hits >= 5", 4), 0);
    EXPECT_EQ(value("hits >= 5", 5), 1);
    EXPECT_EQ(value("HITS % 2 == 0 && A == $10", 6), 1);
}

TEST_F(ExpressionValue, FollowsTheMachineAfterParsing) {
    std::string error;
    const auto condition = Expression::parse("(HL) == $42 && B == 7", &symbols, error);
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->evaluate(*machine), 0);
    machine->hub().writeByte(0xC000, 0x42);
    EXPECT_EQ(condition->evaluate(*machine), 0);
    machine->processor().setReg8(Processor::kB, 7);
    EXPECT_EQ(condition->evaluate(*machine), 1);
}

TEST_F(ExpressionValue, ReadingMemoryLeavesNoTrace) {
    // A read breakpoint on the address the condition reads: no event is raised, and the
    // processor's state and the hub's fault record are as they were.
    Processor& cpu = machine->processor();
    cpu.setMemoryAttribute(0xC000, 0x04);
    cpu.setEventControl(0x0D, 0x80);
    machine->setStopFlag(false);
    const auto before = machine->hub().lastBusFault();
    const std::uint16_t ecr = cpu.exceptionCause(), status = cpu.deviceStatus();
    EXPECT_EQ(value("(HL) + [$C000].w + [$BFFF]"), 0x5A + 0xA55A + 0x00);
    EXPECT_FALSE(cpu.isStopped());
    EXPECT_EQ(cpu.exceptionCause(), ecr);
    EXPECT_EQ(cpu.deviceStatus(), status);
    EXPECT_EQ(machine->hub().lastBusFault().access, before.access);
    EXPECT_EQ(cpu.memoryAttribute(0xC000), 0x04);
}

// C globals from .cdb records stand for their values, with their type's size and sign.
class CExpressionValue : public ExpressionValue {
  protected:
    void SetUp() override {
        ExpressionValue::SetUp();
        readSymbols(
            "T:Fm$actor[({0}S:S$x$0_0$0({1}SC:U),Z,0,0)({1}S:S$hp$0_0$0({2}SI:S),Z,0,0)]\n"
            "S:G$count$0_0$0({2}SI:U),E,0,0\n"
            "S:G$delta$0_0$0({1}SC:S),E,0,0\n"
            "S:G$score$0_0$0({4}SL:U),E,0,0\n"
            "S:G$alive$0_0$0({1}:S),E,0,0\n"
            "S:G$crew$0_0$0({9}DA3d,STactor:S),E,0,0\n"
            "S:G$lead$0_0$0({2}DG,STactor:S),E,0,0\n"
            "S:G$port$0_0$0({1}SC:U),I,0,0\n"
            "L:G$count$0_0$0:C100\nL:G$delta$0_0$0:C102\nL:G$score$0_0$0:C103\n"
            "L:G$alive$0_0$0:C107\nL:G$crew$0_0$0:C110\nL:G$lead$0_0$0:C120\n"
            "L:G$port$0_0$0:BF\n",
            SymbolFormat::cdb, symbols);
        symbols.addLabel("_count", 0xC100);  // as the linker's .noi and .map name it
        const std::pair<std::uint16_t, std::uint8_t> ram[] = {
            {0xC100, 0x34}, {0xC101, 0x12},                                  // count = 0x1234
            {0xC102, 0xFE},                                                  // delta = -2
            {0xC103, 0x01}, {0xC104, 0x00}, {0xC105, 0x01}, {0xC106, 0x00},  // score = 65537
            {0xC107, 0x01},                                                  // alive
            {0xC110, 7},    {0xC111, 0xF6}, {0xC112, 0xFF},                  // crew[0] {7, -10}
            {0xC113, 8},    {0xC114, 0x2C}, {0xC115, 0x01},                  // crew[1] {8, 300}
            {0xC116, 9},    {0xC117, 0x00}, {0xC118, 0x80},                  // crew[2] {9, -32768}
            {0xC120, 0x13}, {0xC121, 0xC1},                                  // lead = &crew[1]
            {0x1234, 0x00}};
        for (const auto& [at, byte] : ram) machine->hub().writeByte(at, byte);
    }
};

TEST_F(CExpressionValue, CGlobalsAreValuesOfTheirType) {
    const ValueCase cases[] = {
        {"count", 0x1234},
        {"count + 1", 0x1235},  // not its address + 1
        {"delta", -2},
        {"delta * 3", -6},
        {"score", 65537},
        {"alive && count == $1234", 1},
        {"crew[0].hp", -10},
        {"crew[1].hp", 300},
        {"crew[2].hp", -32768},
        {"crew[2].x", 9},
        {"crew[delta + 3].x", 8},
        {"crew[1].hp - crew[0].hp", 310},
        {"(*lead).hp", 300},
        {"lead->x", 8},
        {"lead[1].x", 9},
        {"lead", 0xC113},     // a pointer's value is the address it holds
        {"(count)", 0x1234},  // a C object in parentheses is itself, not a byte read
        // Inside a memory read's brackets a C object is its address, as its label always was
        // there: conditions kept from before C names had values read what they read then.
        {"[count]", 0x34},
        {"[count + 2].w", 0x01FE},
        {"word[count]", 0x1234},
        {"[crew[delta + 3].hp].w", 300},  // the index is still a value
        {"_count", 0xC100},               // the linker's label stays an address
        {"[_count].w", 0x1234},
        {"port", 0xBF},  // an I/O port has no memory: its label's value
        {"-crew[0].hp", 10},
        {"!alive", 0},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(value(c.text), c.value) << c.text;

    const ErrorCase errors[] = {
        {"crew + 1", "'crew' is an array, not a number"},
        {"crew[1] == 0", "'crew[...]' is a structure, not a number"},
        {"crew[0].z", "'crew[...]' has no member 'z'"},
        {"count.x", "'count' is not a structure at 6"},
        {"count[1]", "'count' is not an array at 6"},
        {"*count", "'count' is not a pointer to data"},
        {"crew[1", "']' expected at 7"},
        {"crew[0].", "a member name is expected at 9"},
    };
    for (const ErrorCase& c : errors) {
        std::string error;
        EXPECT_FALSE(Expression::parse(c.text, &symbols, error).has_value()) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

TEST_F(CExpressionValue, AWholeCObjectKnowsItsTypeAndPlace) {
    std::string error;
    const auto element = Expression::parse("crew[count - $1233]", &symbols, error);
    ASSERT_TRUE(element) << error;
    ASSERT_NE(element->cType(), nullptr);
    EXPECT_EQ(element->cType()->text, "struct actor");
    EXPECT_EQ(element->placeOf(*machine), 0xC113);
    EXPECT_TRUE(element->readsMemory());
    const auto sum = Expression::parse("count + 1", &symbols, error);
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->cType(), nullptr);
    const auto address = Expression::parse("_count + 1", &symbols, error);
    ASSERT_TRUE(address);
    EXPECT_FALSE(address->readsMemory());
}

// C's own operators: addresses, casts, sizes, and arithmetic that promotes and wraps as the
// program's own C does (int is 16 bits, long 32; SDCC's plain char is unsigned).
TEST_F(CExpressionValue, AddressesCastsSizesAndCsConversions) {
    const ValueCase cases[] = {
        {"&count", 0xC100},
        {"&crew[1]", 0xC113},
        {"&crew[1].hp", 0xC114},
        {"&crew[1] == lead", 1},
        {"*&count", 0x1234},
        {"(&crew[2])->hp", -32768},
        {"lead + 1", 0xC116},  // one element on, not one byte
        {"(lead + 1)->hp", -32768},
        {"lead - 1", 0xC110},
        {"(lead + 1) - lead", 1},
        {"&crew[2] - &crew[0]", 2},
        {"(*(lead + 1)).x", 9},
        {"lead[-1].hp", -10},
        {"(unsigned char)count", 0x34},
        {"(signed char)crew[1].hp", 44},
        {"(char)-1", 255},
        {"(unsigned int)delta", 65534},
        {"(long)delta", -2},
        {"(unsigned long)delta", 0xFFFFFFFE},
        {"(int)score", 1},
        {"((struct actor *)$C116)->hp", -32768},
        {"((const struct actor*)lead)[1].x", 9},
        {"(_Bool)count", 1},
        {"(bool)(count - $1234)", 0},
        {"sizeof count", 2},
        {"sizeof crew", 9},
        {"sizeof(crew[0])", 3},
        {"sizeof *lead", 3},
        {"sizeof(struct actor)", 3},
        {"sizeof(struct actor *)", 2},
        {"sizeof(unsigned long)", 4},
        {"sizeof(char)", 1},
        {"sizeof delta * 3", 3},
        {"sizeof(delta + 1)", 2},   // promoted to int
        {"sizeof crew[5 / 0]", 3},  // never evaluated
        // Promotions and the usual conversions.
        {"count + $EDCC", 0},  // unsigned int wraps at 16 bits
        {"count * 16", 0x2340},
        {"count << 4", 0x2340},
        {"count >> 4", 0x123},
        {"delta < count", 0},  // -2 becomes 65534 as unsigned int
        {"delta < 0", 1},
        {"delta * 200", -400},
        {"delta >> 1", -1},
        {"~delta", 1},
        {"-count", 60876},
        {"count / delta", 0},
        {"crew[2].hp - 1", 32767},  // int wraps
        {"(long)crew[2].hp - 1", -32769},
        {"crew[0].hp / 3", -3},
        {"crew[0].hp % 3", -1},
        {"score * 65536", 65536},  // unsigned long wraps at 32 bits
        {"crew[1].x + 250", 258},  // an unsigned char is promoted, not cut
        {"count + 40000", 44660},  // a long constant makes the sum long
        // Plain numbers keep their old meaning: registers and constants alone are unbounded.
        {"$FFFF + 1", 0x10000},
        {"count + HL", 0x1234 + 0xC000},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(value(c.text), c.value) << c.text;

    const struct {
        const char* text;
        const char* type;
    } types[] = {
        {"count + 1", "unsigned int"},
        {"&crew[1]", "struct actor *"},
        {"delta + 0", "int"},
        {"(unsigned char)count", "unsigned char"},
        {"score + 1", "unsigned long"},
        {"HL + 1", ""},
        {"sizeof crew", "unsigned int"},
        {"lead + 1", "struct actor *"},
    };
    for (const auto& t : types) {
        std::string error;
        const auto e = Expression::parse(t.text, &symbols, error);
        ASSERT_TRUE(e) << t.text << ": " << error;
        EXPECT_EQ(e->valueType(), t.type) << t.text;
    }

    const ErrorCase errors[] = {
        {"&5", "'&' needs a C object at 1"},
        {"(struct nothing *)lead", "unknown structure 'nothing'"},
        {"(struct actor)count", "cannot convert to struct actor at 1"},
        {"sizeof(void)", "'void' has no size"},
        {"sizeof HL", "sizeof needs a C object or type at 8"},
        {"lead * 2", "not an operation on a pointer at 6"},
        {"1 + lead", "write the pointer first: p + n at 3"},
        {"(unsigned char)count->x", "'count' is not a pointer to data"},
        {"*(count + 1)", "a value is expected at 1"},
    };
    for (const ErrorCase& c : errors) {
        std::string error;
        EXPECT_FALSE(Expression::parse(c.text, &symbols, error).has_value()) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

// A function's own names in its frame: arguments above the frame pointer, locals below, a
// static at its fixed place; they hide a global and a register of the same name there.
TEST_F(CExpressionValue, LocalsOfAFrameAndTheNamesTheyHide) {
    readSymbols(
        "S:Lm.walk$n$1_0$1({1}SC:U),B,1,4\n"
        "S:Lm.walk$count$1_0$1({2}SI:S),B,1,-2\n"
        "S:Lm.walk$a$1_0$1({2}SI:U),R,0,0,[l,h]\n"
        "S:Lm.walk$times$1_0$1({1}SC:U),E,0,0\n"
        "S:Lm.walk$who$1_0$1({3}STactor:S),B,1,-5\n"
        "L:G$walk$0$0:0100\nL:XG$walk$0$0:0120\nL:Lm.walk$times$1_0$1:C130\n",
        SymbolFormat::cdb, symbols);
    const CSymbols& c = symbols.cSymbols();
    ASSERT_EQ(c.functions().size(), 1u);
    ASSERT_EQ(c.localsOf("walk").size(), 5u);
    EXPECT_EQ(c.local("walk", "a")->registers, "l,h");
    EXPECT_EQ(c.local("walk", "who")->type.size, 3u);
    // No label of its own: a static is reached through its function.
    EXPECT_EQ(symbols.find("times"), nullptr);
    const std::pair<std::uint16_t, std::uint8_t> frame[] = {
        {0xC144, 5}, {0xC13E, 0xFD}, {0xC13F, 0xFF}, {0xC130, 9},
        {0xC13B, 4}, {0xC13C, 0x10}, {0xC13D, 0x00}};
    for (const auto& [at, byte] : frame) machine->hub().writeByte(at, byte);
    CFrameScope scope;
    scope.function = &c.functions()[0];
    scope.framePointer = 0xC140;
    const auto in = [&](const char* text, const CFrameScope& where) {
        std::string error;
        const auto e = Expression::parse(text, &symbols, error, &where);
        EXPECT_TRUE(e) << text << ": " << error;
        return e ? e->evaluate(*machine) : -999999;
    };
    EXPECT_EQ(in("n", scope), 5);
    EXPECT_EQ(in("count", scope), -3);  // the local, not the global
    EXPECT_EQ(in("&count", scope), 0xC13E);
    EXPECT_EQ(in("n * count", scope), -15);
    EXPECT_EQ(in("times", scope), 9);
    EXPECT_EQ(in("who.hp + who.x", scope), 20);
    EXPECT_EQ(in("&who.hp", scope), 0xC13C);
    EXPECT_EQ(value("count"), 0x1234);  // outside the frame: the global
    EXPECT_EQ(value("a"), machine->processor().reg8(Processor::kA));  // and the register

    std::string error;
    EXPECT_FALSE(Expression::parse("a + 1", &symbols, error, &scope));
    EXPECT_EQ(error, "'a' is not available: the compiler kept it in registers (l,h)");
    CFrameScope unknown = scope;
    unknown.framePointer.reset();
    EXPECT_FALSE(Expression::parse("n", &symbols, error, &unknown));
    EXPECT_EQ(error, "'n' is not available: its frame is not known here");
    EXPECT_EQ(in("times", unknown), 9);
}

}  // namespace
}  // namespace quarvo
