// The kubboedit command line, run as the real program: dump, resave, export-sms and bad arguments.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "EditorTestSupport.h"

namespace kubbo::test {
namespace {

const Bytes kDendenRecord{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x07,
                          0x00, 0x01, 0x11, 0x00, 0x00, 0x01, 0x00};

struct Outcome {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CommandLine : public ::testing::Test {
  protected:
    Outcome kubboedit(const std::string& args) {
        const std::string command = "cd '" + dir.dir().string() + "' && '" KUBBOEDIT_PATH "' " +
                                    args + " >'" + dir.path("stdout") + "' 2>'" +
                                    dir.path("stderr") + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir.path("stdout")),
                slurp(dir.path("stderr"))};
    }
    ScratchDir dir;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(CommandLine, DumpShowsEveryLevelOfTheList) {
    // Level 1: a Denden at (0,0), a block whose top is in row 26, a wall and a die of an unknown
    // type at (5,2); level 2: one Denden.
    Bytes lib{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x50, 0xE1, 0x04, 0x81,
              0x00, 0x02, 0x11, 0x00, 0x00, 0x09, 0x45, 0x00, 0x01, 0x00};
    lib.insert(lib.end(), kDendenRecord.begin(), kDendenRecord.end());
    writeBytes(dir.path("a.lib"), lib);
    const Outcome r = kubboedit("dump a.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    // 35 bytes of records + 92 zero bytes: 30 triples and a pair add 31 levels, the last of them
    // cleared.
    const int levels = 2 + 31;
    ASSERT_EQ(out.size(), static_cast<std::size_t>(levels * 30 + 3));
    // Row r of a level is the line r + 1 after its "Level k" line.
    EXPECT_EQ(out[0], "Level 1");
    EXPECT_EQ(out[1], "ddd.......|.....................");  // the block's third cell wraps to row 0
    EXPECT_EQ(out[2], "ddd.............................");
    EXPECT_EQ(out[3], "ddd..???........................");
    EXPECT_EQ(out[13], "...............SS...............");
    EXPECT_EQ(out[27], "..........=....#................");
    EXPECT_EQ(out[28], "..........|.....................");
    EXPECT_EQ(out[29], "die 1 D 1 0 0 1");
    EXPECT_EQ(out[30], "die 2 ? 9 5 2 2");
    EXPECT_EQ(out[31], "");
    EXPECT_EQ(out[32], "Level 2");
    EXPECT_EQ(out[33], "ddd.............................");
    EXPECT_EQ(out[32 + 13],
              "................................");  // only level 1 is drawn by the load
    EXPECT_EQ(out[61], "die 1 D 1 0 0 1");
    EXPECT_EQ(out[63], "Level 3");
    EXPECT_EQ(out[out.size() - 30], "Level " + std::to_string(levels));
}

TEST_F(CommandLine, ResaveWritesTheSameRecords) {
    // Two records, each grown to a whole 127-byte block by run bytes that readers skip, so the
    // library holds exactly two levels and no zero fill.
    Bytes second(kDendenRecord);
    second[10] = 0x46;
    Bytes lib;
    for (const Bytes* rec : {&kDendenRecord, static_cast<const Bytes*>(&second)}) {
        lib.insert(lib.end(), 127 - rec->size(), 0x80);
        lib.insert(lib.end(), rec->begin(), rec->end());
    }
    writeBytes(dir.path("a.lib"), lib);
    const Outcome r = kubboedit("resave a.lib b.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes expected(kDendenRecord);
    second[13] = 0x04;  // the tileset list is rebuilt from the Swab
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(readBytes(dir.path("b.lib")), expected);
    EXPECT_EQ(kubboedit("resave a.lib c.lib --shuffle-levels --shuffle-dice").status, 0);
    EXPECT_EQ(readBytes(dir.path("c.lib")), expected);  // with two levels nothing can move
}

TEST_F(CommandLine, ExportSmsFromAChosenFirstLevel) {
    Bytes lib;
    for (int k = 0; k < 3; ++k) {
        Bytes rec(kDendenRecord);
        rec[11] = static_cast<std::uint8_t>(k);  // column k tells the levels apart
        lib.insert(lib.end(), rec.begin(), rec.end());
    }
    writeBytes(dir.path("a.lib"), lib);
    writeBytes(dir.path("kubbo.ori"), syntheticOriginal());
    writeBytes(dir.path("other.ori"), syntheticOriginal());

    Outcome r = kubboedit("export-sms a.lib out.sms --first 2");
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes image = readBytes(dir.path("out.sms"));
    ASSERT_EQ(image.size(), 49152u);
    EXPECT_EQ(image[0x6D00 + 11], 1);       // entry 1 is level 2
    EXPECT_EQ(image[0x6D00 + 15 + 11], 2);  // then level 3

    r = kubboedit("export-sms a.lib out2.sms --original other.ori");
    ASSERT_EQ(r.status, 0) << r.err;
    image = readBytes(dir.path("out2.sms"));
    ASSERT_EQ(image.size(), 49152u);
    EXPECT_EQ(image[0x6D00 + 11], 0);  // nothing selected: level 1 first
}

struct FailureCase {
    const char* args;
    int status;
    const char* errorContains;
};

TEST_F(CommandLine, FailuresAndBadArguments) {
    writeBytes(dir.path("a.lib"), kDendenRecord);
    writeBytes(dir.path("nodice.lib"), {0x05, 0x00, 0x00, 0x00});
    writeBytes(dir.path("kubbo.ori"), syntheticOriginal());
    const FailureCase cases[] = {
        {"export-sms nodice.lib out.sms", 1,
         "At least one level with dices is needed! Sms not saved!\n"},
        {"export-sms a.lib out.sms --original none.ori", 1,
         "Kubbo.ori not found. Could not create sms file!\n"},
        {"dump missing.lib", 1, "missing.lib"},
        {"resave missing.lib out.lib", 1, "missing.lib"},
        {"export-sms a.lib out.sms --first 45", 2, "--first"},
        {"export-sms a.lib out.sms --first x", 2, "--first"},
        {"dump a.lib --shuffle-levels", 2, "--shuffle-levels"},
        {"frobnicate a.lib", 2, "frobnicate"},
        {"resave a.lib", 2, "resave"},
        {"dump a.lib --bogus", 2, "--bogus"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = kubboedit(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.errorContains), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.sms")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.lib")));

    const Outcome help = kubboedit("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("export-sms LIB OUT"), std::string::npos);
}

}  // namespace
}  // namespace kubbo::test
