// Symbol readers and the symbol model: each format's fixture, bad lines counted, bank-aware lookup,
// the address-or-label parser and loading beside an image.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "debug/SymbolReaders.h"
#include "debug/SymbolTable.h"

namespace quarvo {
namespace {

struct ExpectedLabel {
    const char* name;
    std::uint16_t address;
    std::int16_t bank;
};

struct ReaderCase {
    const char* title;
    SymbolFormat format;
    const char* text;
    std::size_t notUnderstood;
    std::vector<ExpectedLabel> labels;
};

const ReaderCase kReaderCases[] = {
    {"label file",
     SymbolFormat::labelFile,
     "VDP_CTRL:\tequ $00bf\n"
     "start:\tequ $0069\r\n"
     "font:\tequ $8000\n"
     "broken line\n"
     "big:\tequ $10000\n",
     2,
     {{"VDP_CTRL", 0x00BF, kAnyBank}, {"start", 0x0069, kAnyBank}, {"font", 0x8000, kAnyBank}}},
    {"WLA-DX without sections",
     SymbolFormat::wlaSym,
     "; wla symbol data\n"
     "00:0000 boot\n"
     "03:8000 update_player\n"
     "00:c010 player_x\n"
     "zz:0000 nonsense\n",
     1,
     {{"boot", 0x0000, 0}, {"update_player", 0x8000, 3}, {"player_x", 0xC010, 0}}},
    {"WLA-DX with sections",
     SymbolFormat::wlaSym,
     "[labels]\n"
     "0000:0038 irq\n"
     "0002:8010 level_data\n"
     "[definitions]\n"
     "00000010 SCREEN_W\n"
     "[source files]\n"
     "0000 0x1234abcd main.s\n"
     "[addr-to-line mapping]\n"
     "00:0038 0000:0000002a\n"
     "00:0039 0007:00000001\n",
     1,
     {{"irq", 0x0038, 0}, {"level_data", 0x8010, 2}}},
    {"SDCC noi",
     SymbolFormat::noi,
     "DEF .__.ABS. 0x0\n"
     "DEF l__CODE 0x70\n"
     "DEF _main 0x200\n"
     "DEF G$main$0$0 0x200\n"
     "DEF Fmain$fact$0$0 0x100\n"
     "DEF _update_player 0x38000\n"
     "DEF C$main.c$12$0_0$2 0x200\n"
     "LOAD test.ihx\n"
     "WHAT is this\n",
     1,
     {{"_main", 0x0200, kAnyBank},
      {"main", 0x0200, kAnyBank},
      {"fact", 0x0100, kAnyBank},
      {"_update_player", 0x8000, 3}}},
    {"SDCC map",
     SymbolFormat::map,
     "ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n"
     "Area                                    Addr        Size        Decimal Bytes\n"
     "_CODE                               00000100    00000070 =         112. bytes (REL,CON)\n"
     "      Value  Global                              Global Defined In Module\n"
     "      -----  --------------------------------   ------------------------\n"
     "     00000100  _fact_helper                       main\n"
     "     00000100  C$main.c$2$0_0$2                   main\n"
     "     00028000  _banked_sum                        bank2\n"
     "     0000C000  s__DATA\n",
     0,
     {{"_fact_helper", 0x0100, kAnyBank}, {"_banked_sum", 0x8000, 2}}},
    {"SDCC cdb",
     SymbolFormat::cdb,
     "M:main\n"
     "F:G$main$0_0$0({2}DF,SI:S),C,0,0,0,0,0\n"
     "S:G$counter$0_0$0({1}SC:U),E,0,0\n"
     "L:G$main$0$0:200\n"
     "L:Fmain$fact$0$0:100\n"
     "L:C$main.c$2$0_0$2:100\n"
     "L:A$main$59:100\n"
     "L:XG$main$0$0:230\n"
     "L:G$banked_sum$0$0:28000\n"
     "L:C$bank2.c$7$0_0$1:28003\n"
     "garbage\n"
     "L:C$main.c$x$0:100\n",
     2,
     {{"main", 0x0200, kAnyBank}, {"fact", 0x0100, kAnyBank}, {"banked_sum", 0x8000, 2}}},
};

TEST(SymbolReaders, EachFormatReadsItsFixture) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.title);
        SymbolTable table;
        const ReadCounts counts = readSymbols(c.text, c.format, table);
        EXPECT_EQ(counts.notUnderstood, c.notUnderstood);
        EXPECT_EQ(table.labelCount(), c.labels.size());
        for (const ExpectedLabel& expected : c.labels) {
            const Label* label = table.find(expected.name);
            ASSERT_NE(label, nullptr) << expected.name;
            EXPECT_EQ(label->address, expected.address) << expected.name;
            EXPECT_EQ(label->bank, expected.bank) << expected.name;
        }
    }
}

TEST(SymbolReaders, LineRecordsGiveSourceLines) {
    SymbolTable cdb;
    readSymbols(
        "L:C$main.c$2$0_0$2:100\nL:A$main$59:100\nL:A$main$60:102\nL:C$main.c$3$0_0$2:105\n"
        "L:C$bank2.c$7$0_0$1:28003\n",
        SymbolFormat::cdb, cdb);
    EXPECT_EQ(cdb.describeLine(0x100), "main.c:2");  // the C line wins over the assembler line
    EXPECT_EQ(cdb.describeLine(0x103), "main.c:2");  // inside the line's instructions
    EXPECT_EQ(cdb.describeLine(0x105), "main.c:3");
    ASSERT_NE(cdb.lineAt(0x102), nullptr);
    EXPECT_TRUE(cdb.lineAt(0x102)->assembler);
    EXPECT_EQ(cdb.files()[cdb.lineAt(0x102)->file], "main.asm");
    EXPECT_EQ(cdb.describeLine(0x8003, BankView{{0, 1, 2}}), "bank2.c:7");
    EXPECT_EQ(cdb.describeLine(0x8003, BankView{{0, 1, 5}}), "");

    SymbolTable wla;
    readSymbols("[source files]\n0000 0x1 main.s\n[addr-to-line mapping]\n00:0038 0000:0000002a\n",
                SymbolFormat::wlaSym, wla);
    EXPECT_EQ(wla.describeLine(0x38), "main.s:42");
}

TEST(SymbolTable, BankedLabelsApplyOnlyWhileTheirBankIsMapped) {
    SymbolTable table;
    table.addLabel("in_bank3", 0x8000, 3);
    table.addLabel("in_bank4", 0x8000, 4);
    table.addLabel("fixed", 0x0100);
    table.addLabel("ram", 0xC000, 3);  // RAM is never banked, whatever the file says
    const BankView bank3{{0, 1, 3}};
    const BankView bank4{{0, 1, 4}};
    const BankView bank7{{0, 1, 7}};
    ASSERT_NE(table.labelAt(0x8000, bank3), nullptr);
    EXPECT_EQ(table.labelAt(0x8000, bank3)->name, "in_bank3");
    EXPECT_EQ(table.labelAt(0x8000, bank4)->name, "in_bank4");
    EXPECT_EQ(table.labelAt(0x8000, bank7), nullptr);
    EXPECT_EQ(table.describe(0x800C, bank4), "in_bank4+0x0C");
    EXPECT_EQ(table.describe(0x800C, bank7), "");
    EXPECT_EQ(table.describe(0x0100, bank7), "fixed");
    EXPECT_NE(table.labelAt(0xC000, bank7), nullptr);
}

TEST(SymbolTable, RepeatedLabelsAreKeptOnceAndNamesComplete) {
    SymbolTable table;
    table.addLabel("_update_player", 0x0200);
    table.addLabel("_update_player", 0x0200);  // the same build's .noi and .map
    table.addLabel("_update_score", 0x0300);
    table.addLabel("main", 0x0100);
    EXPECT_EQ(table.labelCount(), 3u);
    EXPECT_EQ(table.completions("_update"),
              (std::vector<std::string>{"_update_player", "_update_score"}));
    EXPECT_EQ(table.find("update_player"), table.find("_update_player"));  // C names without '_'
    EXPECT_EQ(table.find("nothing"), nullptr);
}

TEST(SymbolTable, AddressOrLabel) {
    SymbolTable table;
    table.addLabel("cafe", 0x0123);
    struct Case {
        const char* text;
        std::optional<std::uint16_t> expected;
    };
    const Case cases[] = {
        {"1234", 0x1234},       {"$C000", 0xC000},   {"0x38", 0x0038},        {"66h", 0x0066},
        {" beef ", 0xBEEF},     {"cafe", 0x0123},    {"12345", std::nullopt}, {"", std::nullopt},
        {"nope", std::nullopt}, {"$", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseAddressOrLabel(c.text, &table), c.expected) << c.text;
    }
    EXPECT_EQ(parseAddressOrLabel("cafe", nullptr), 0xCAFE);
}

TEST(SymbolReaders, LoadsFilesBesideTheImageAndNamesBadLines) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "quarvo-symbols-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "game.sms") << std::string(16384, '\0');
    std::ofstream(dir / "game.sym") << "00:0100 main\nbad\nworse\n";
    std::ofstream(dir / "game.noi") << "DEF _tick 0x200\n";
    std::ofstream(dir / "other.lbl") << "other:\tequ $0300\n";

    SymbolTable table;
    const auto loads = loadSymbolsBeside((dir / "game.sms").string(), table);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NE(table.find("main"), nullptr);
    EXPECT_NE(table.find("_tick"), nullptr);
    EXPECT_EQ(table.find("other"), nullptr);
    const auto sym = std::find_if(loads.begin(), loads.end(),
                                  [](const SymbolLoad& l) { return l.path.ends_with("game.sym"); });
    ASSERT_NE(sym, loads.end());
    EXPECT_EQ(sym->message, "2 lines of game.sym were not understood");

    const SymbolLoad missing = loadSymbolFile((dir / "absent.sym").string(), table);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "Unable to read absent.sym.");
    const SymbolLoad directory = loadSymbolFile((dir / "x.map").string(), table);
    EXPECT_FALSE(directory.ok);
    fs::remove_all(dir);
}

// What a load says of a file it cannot use, and of one that gives nothing; none of them waits.
TEST(SymbolReaders, LoadMessagesSayWhatHappened) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("quarvo-symbol-messages-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.map");
    ASSERT_EQ(::mkfifo((dir / "fifo.sym").c_str(), 0600), 0);
    std::ofstream(dir / "huge.cdb").close();
    fs::resize_file(dir / "huge.cdb", (64u << 20) + 1);  // sparse: no disk used
    {
        std::mt19937 random(29);
        std::string bytes(1u << 20, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        std::ofstream(dir / "random.map", std::ios::binary) << bytes;
    }
    std::ofstream(dir / "empty.lbl").close();
    std::ofstream(dir / "good.lbl") << "main:\tequ $0100\n";
    struct Case {
        const char* name;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"absent.sym", false, "Unable to read absent.sym."},
        {"folder.map", false, "folder.map is a folder."},
        {"fifo.sym", false, "fifo.sym is not a regular file."},
        {"huge.cdb", false, "huge.cdb: the file is over 64 MB."},
        {"random.map", true, "Nothing understood in random.map."},
        {"empty.lbl", true, "Nothing understood in empty.lbl."},
        {"good.lbl", true, ""},
    };
    ::alarm(20);  // a load that waits on the FIFO fails the test instead of stalling the run
    for (const Case& c : cases) {
        SymbolTable table;
        const SymbolLoad load = loadSymbolFile((dir / c.name).string(), table);
        EXPECT_EQ(load.ok, c.ok) << c.name;
        EXPECT_EQ(load.message, c.message) << c.name;
    }
    ::alarm(0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quarvo
