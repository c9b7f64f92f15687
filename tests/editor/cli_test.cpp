// The kubboedit command line, run as the real program: dump, resave, export-sms and bad arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "EditorTestSupport.h"
#include "tests/support/OrdinaryUser.h"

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
        auto run = [&command] {
            const int raw = std::system(command.c_str());
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        };
        // Root may write anywhere, so permission refusals are tried as nobody.
        const int status = asOrdinaryUser ? runAsOrdinaryUser([&] { return run() & 0xFF; }) : run();
        return {status, slurp(dir.path("stdout")), slurp(dir.path("stderr"))};
    }
    ScratchDir dir;
    bool asOrdinaryUser = false;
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

// 45 levels, each one Denden whose position byte is its level number.
Bytes fortyFiveLevels() {
    Bytes lib;
    for (int k = 1; k <= 45; ++k) {
        Bytes rec(kDendenRecord);
        rec[11] = static_cast<std::uint8_t>(k);
        lib.insert(lib.end(), rec.begin(), rec.end());
    }
    return lib;
}

std::vector<int> levelOrderOf(const Bytes& file) {
    std::vector<int> order;
    for (std::size_t at = 0; at + kDendenRecord.size() <= file.size(); at += kDendenRecord.size())
        order.push_back(file[at + 11]);
    return order;
}

TEST_F(CommandLine, ShufflesRepeatWithASeedAndVaryWithout) {
    writeBytes(dir.path("a.lib"), fortyFiveLevels());
    for (const char* name : {"s1.lib", "s2.lib"}) {
        const Outcome r = kubboedit(std::string("resave --seed 7 --shuffle-levels a.lib ") + name);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const Bytes first = readBytes(dir.path("s1.lib"));
    EXPECT_EQ(first, readBytes(dir.path("s2.lib")));
    std::vector<int> order = levelOrderOf(first);
    ASSERT_EQ(order.size(), 45u);
    int moved = 0;
    for (int k = 0; k < 45; ++k) moved += order[k] != k + 1;
    EXPECT_GE(moved, 38);  // the zero fill adds empty levels at the end, so all 45 may move
    std::sort(order.begin(), order.end());
    for (int k = 0; k < 45; ++k) EXPECT_EQ(order[k], k + 1);

    std::set<std::vector<int>> orders;
    for (int run = 0; run < 10; ++run) {
        ASSERT_EQ(kubboedit("resave --shuffle-levels a.lib r.lib").status, 0);
        orders.insert(levelOrderOf(readBytes(dir.path("r.lib"))));
    }
    EXPECT_GE(orders.size(), 9u);
}

TEST_F(CommandLine, DiceShuffleGivesTheCopiesOfALevelDifferentOrders) {
    // One level with six dice in a row: 50 copies in the image.
    Bytes lib{0x00, 0x06};
    for (int s = 0; s < 6; ++s) {
        lib.push_back(static_cast<std::uint8_t>(0x10 * (s + 1) + 1));
        lib.push_back(static_cast<std::uint8_t>(5 * s));
        lib.push_back(0x00);
    }
    lib.push_back(0x00);
    writeBytes(dir.path("six.lib"), lib);
    writeBytes(dir.path("kubbo.ori"), syntheticOriginal());
    auto entryOrders = [&](const std::string& sms) {
        const Bytes image = readBytes(dir.path(sms));
        std::vector<Bytes> orders;
        for (int j = 0; j < 50; ++j) {
            const std::size_t at = image[0x6900 + 2 * j] + 256u * image[0x6900 + 2 * j + 1];
            orders.emplace_back(image.begin() + at + 2, image.begin() + at + 2 + 18);
        }
        return orders;
    };
    ASSERT_EQ(kubboedit("export-sms six.lib a.sms --shuffle-dice").status, 0);
    const std::vector<Bytes> orders = entryOrders("a.sms");
    EXPECT_GE(std::set<Bytes>(orders.begin(), orders.end()).size(), 30u);

    ASSERT_EQ(kubboedit("export-sms six.lib b.sms --shuffle-dice --seed 3").status, 0);
    ASSERT_EQ(kubboedit("export-sms six.lib c.sms --shuffle-dice --seed 3").status, 0);
    EXPECT_EQ(readBytes(dir.path("b.sms")), readBytes(dir.path("c.sms")));
}

TEST_F(CommandLine, ExportSmsThatCannotWriteSaysWhyAndKeepsTheOldFile) {
    namespace fs = std::filesystem;
    writeBytes(dir.path("a.lib"), kDendenRecord);
    writeBytes(dir.path("kubbo.ori"), syntheticOriginal());
    fs::create_directory(dir.dir() / "ro");
    fs::permissions(dir.dir() / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    writeBytes(dir.path("kept.sms"), {1, 2, 3});
    fs::permissions(dir.path("kept.sms"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.dir(), fs::perms::all);  // the folder itself is open to everyone
    asOrdinaryUser = true;
    const std::string denied = std::strerror(EACCES);
    for (const char* out : {"ro/out.sms", "kept.sms"}) {
        SCOPED_TRACE(out);
        const Outcome r = kubboedit(std::string("export-sms a.lib ") + out);
        if (r.status == kCannotDropRoot) GTEST_SKIP() << "cannot run as an ordinary user here";
        EXPECT_EQ(r.status, 1);
        const std::vector<std::string> said = lines(r.err);
        ASSERT_EQ(said.size(), 2u) << r.err;
        EXPECT_EQ(said[0], "Kubbo.ori not found. Could not create sms file!");
        EXPECT_NE(said[1].find(out), std::string::npos) << said[1];
        EXPECT_NE(said[1].find(denied), std::string::npos) << said[1];
    }
    EXPECT_FALSE(fs::exists(dir.path("ro/out.sms")));
    EXPECT_EQ(readBytes(dir.path("kept.sms")), (Bytes{1, 2, 3}));
    asOrdinaryUser = false;
    EXPECT_EQ(kubboedit("export-sms a.lib fine.sms").status, 0);
}

TEST_F(CommandLine, ExportSmsWithAShortOriginalSaysItsSize) {
    writeBytes(dir.path("a.lib"), kDendenRecord);
    const Bytes whole = syntheticOriginal();
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, whole.size() - 1}) {
        SCOPED_TRACE(size);
        writeBytes(dir.path("short.ori"), Bytes(whole.begin(), whole.begin() + size));
        const Outcome r = kubboedit("export-sms a.lib out.sms --original short.ori");
        EXPECT_EQ(r.status, 1);
        const std::vector<std::string> said = lines(r.err);
        ASSERT_EQ(said.size(), 2u) << r.err;
        EXPECT_EQ(said[0], "Kubbo.ori not found. Could not create sms file!");
        EXPECT_EQ(said[1], "Cannot use \"short.ori\": it holds " + std::to_string(size) +
                               " bytes, 32768 expected");
        EXPECT_FALSE(std::filesystem::exists(dir.path("out.sms")));
    }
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
        {"resave a.lib out.lib --seed", 2, "--seed"},
        {"resave a.lib out.lib --seed -3", 2, "--seed"},
        {"dump a.lib --seed 7", 2, "--seed"},
        {"dump ''", 2, "empty"},
        {"resave a.lib ''", 2, "empty"},
        {"export-sms a.lib out.sms --original ''", 2, "--original"},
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
    const Outcome version = kubboedit("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kubboedit " KUBBO_VERSION "\n");
}

}  // namespace
}  // namespace kubbo::test
