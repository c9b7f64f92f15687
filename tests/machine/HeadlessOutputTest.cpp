// The headless runner's outputs: PNG files replaced only whole and never anything but a regular
// file, and the exit status and stop line of a run that stops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HeadlessRun.h"
#include "ScreenPng.h"
#include "common/FileWriter.h"
#include "tests/support/OrdinaryUser.h"

namespace quarvo {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    TempDir()
        : path(fs::temp_directory_path() / ("quarvo_headless_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path))
            found.push_back(entry.path().filename());
        return found;
    }
    fs::path path;
};

RgbPicture picture() {
    RgbPicture p;
    p.width = 4;
    p.height = 3;
    for (int i = 0; i < 4 * 3 * 3; ++i) p.rgb.push_back(static_cast<std::uint8_t>(i * 7));
    return p;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HeadlessPng, WritesANewNameAndReplacesARegularFile) {
    TempDir dir;
    const fs::path target = dir.path / "screen.png";
    ASSERT_EQ(writePng(target.string(), picture()), "");
    RgbPicture back;
    ASSERT_EQ(readPng(target.string(), back), "");
    EXPECT_EQ(back.rgb, picture().rgb);

    { std::ofstream(target, std::ios::binary | std::ios::trunc) << "old"; }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(writePng(target.string(), picture()), "");
    ASSERT_EQ(readPng(target.string(), back), "");
    EXPECT_EQ(back.rgb, picture().rgb);
    // The file keeps its permissions, and no temporary file is left beside it.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"screen.png"});
}

TEST(HeadlessPng, RefusesAnythingButARegularFileAndWritesThroughLinks) {
    TempDir dir;
    const fs::path directory = dir.path / "a directory.png";
    fs::create_directory(directory);
    const fs::path fifo = dir.path / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path toFifo = dir.path / "to-fifo.png";
    fs::create_symlink(fifo, toFifo);

    for (const fs::path& target : {directory, fifo, toFifo}) {
        SCOPED_TRACE(target.string());
        const std::string error = writePng(target.string(), picture());
        EXPECT_NE(error.find("cannot write " + target.string()), std::string::npos) << error;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(toFifo));
    EXPECT_EQ(dir.names().size(), 3u) << "no temporary file is left behind";

    // A link to a regular file, as the editor's saves do: the file it names is replaced.
    const fs::path kept = dir.path / "kept.png";
    { std::ofstream(kept) << "kept"; }
    const fs::path link = dir.path / "link.png";
    fs::create_symlink("kept.png", link);
    ASSERT_EQ(writePng(link.string(), picture()), "");
    EXPECT_TRUE(fs::is_symlink(link));
    RgbPicture back;
    ASSERT_EQ(readPng(kept.string(), back), "");
    EXPECT_EQ(back.rgb, picture().rgb);
    EXPECT_EQ(dir.names().size(), 5u) << "no temporary file is left behind";
}

TEST(HeadlessPng, AFailedWriteLeavesNothingBehind) {
    TempDir dir;
    const fs::path target = dir.path / "missing folder" / "screen.png";
    EXPECT_NE(writePng(target.string(), picture()), "");
    EXPECT_FALSE(fs::exists(target.parent_path()));
    EXPECT_TRUE(dir.names().empty());
}

#ifdef QUARVO_HEADLESS_EXE
// A cartridge whose first instruction reads port 0x00, which no device decodes.
TEST(HeadlessRunner, ABusFaultIsReportedWithPortAndFrameAndExitStatus3) {
    TempDir dir;
    const fs::path image = dir.path / "in00.sms";
    {
        std::vector<char> bytes(16384, 0);
        bytes[0] = static_cast<char>(0xDB);
        std::ofstream(image, std::ios::binary).write(bytes.data(), bytes.size());
    }
    const RunResult plain = runHeadless("'" + image.string() + "' --frames 3");
    EXPECT_EQ(plain.status, 3);
    EXPECT_NE(plain.output.find("bus fault"), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("port 0x00"), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("frame 0,"), std::string::npos) << plain.output;

    // A PNG that cannot be written is reported, and the stop keeps its status.
    const RunResult png = runHeadless("'" + image.string() + "' --png '" + dir.path.string() + "'");
    EXPECT_EQ(png.status, 3) << png.output;
    EXPECT_NE(png.output.find("not a regular file"), std::string::npos) << png.output;
    EXPECT_TRUE(fs::is_directory(dir.path));
}

TEST(HeadlessRunner, AnEmptyFileArgumentIsABadArgument) {
    TempDir dir;
    const fs::path image = dir.path / "nops.sms";
    { std::ofstream(image, std::ios::binary) << std::string(16384, '\0'); }
    for (const std::string& args :
         {"'" + image.string() + "' --png ''", std::string("'' --frames 1")}) {
        SCOPED_TRACE(args);
        const RunResult run = runHeadless(args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("empty"), std::string::npos) << run.output;
    }
}

// As an ordinary user on the user's own read-only file: refused, and the file kept.
TEST(HeadlessRunner, AReadOnlyPngIsLeftAlone) {
    TempDir dir;
    const fs::path image = dir.path / "nops.sms";
    { std::ofstream(image, std::ios::binary) << std::string(16384, '\0'); }
    const fs::path png = dir.path / "mine.png";
    { std::ofstream(png) << "mine"; }
    fs::permissions(png, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(kubbo::test::giveToOrdinaryUser(dir.path.string()));
    ASSERT_TRUE(kubbo::test::giveToOrdinaryUser(png.string()));
    const fs::path said = dir.path / "said";
    const int status = kubbo::test::runAsOrdinaryUser([&] {
        const std::string command = std::string("'") + QUARVO_HEADLESS_EXE + "' '" +
                                    image.string() + "' --frames 1 --png '" + png.string() +
                                    "' >'" + said.string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 98;
    });
    if (status == kubbo::test::kCannotDropRoot)
        GTEST_SKIP() << "running as root without a way to become an ordinary user";
    EXPECT_EQ(status, 1) << contents(said);
    EXPECT_NE(contents(said).find(std::strerror(EACCES)), std::string::npos) << contents(said);
    EXPECT_EQ(contents(png), "mine");
}

// The stop line names the place with the labels and lines of --symbols files.
TEST(HeadlessRunner, SymbolsNameTheStopsPlace) {
    TempDir dir;
    const fs::path image = dir.path / "stops.sms";
    {
        std::vector<char> bytes(16384, 0);
        bytes[0x102] = static_cast<char>(0xDB);  // IN A,($00) after two NOPs of a routine
        bytes[0] = static_cast<char>(0xC3);      // JP $0100
        bytes[2] = 0x01;
        std::ofstream(image, std::ios::binary).write(bytes.data(), bytes.size());
    }
    std::ofstream(dir.path / "stops.lbl") << "update_player:\tequ $0100\nnot a label\n";
    std::ofstream(dir.path / "stops.cdb") << "L:C$player.c$42$0_0$1:102\n";
    const RunResult run = runHeadless("'" + image.string() + "' --frames 1 --symbols '" +
                                      (dir.path / "stops.lbl").string() + "' --symbols '" +
                                      (dir.path / "stops.cdb").string() + "'");
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("1 line of stops.lbl was not understood"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("at PC=0x0102 update_player+0x02 (player.c:42): bus fault"),
              std::string::npos)
        << run.output;

    const RunResult missing =
        runHeadless("'" + image.string() + "' --symbols '" + (dir.path / "no.sym").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("Unable to read no.sym."), std::string::npos) << missing.output;
}

// A --symbols file that cannot be used stops the run with what is wrong with it; one that gives
// nothing is said so, and the run goes on.
TEST(HeadlessRunner, SymbolFilesThatGiveNothingSaySo) {
    TempDir dir;
    const fs::path image = dir.path / "nops.sms";
    std::ofstream(image, std::ios::binary) << std::string(16384, '\0');
    fs::create_directory(dir.path / "folder.sym");
    ASSERT_EQ(::mkfifo((dir.path / "fifo.lbl").c_str(), 0600), 0);
    std::ofstream(dir.path / "words.map") << "nothing here\nto be read as a map\n";
    struct Case {
        const char* file;
        int status;
        const char* said;
    };
    const Case cases[] = {{"folder.sym", 1, "quarvo-headless: folder.sym is a folder."},
                          {"fifo.lbl", 1, "quarvo-headless: fifo.lbl is not a regular file."},
                          {"words.map", 0, "quarvo-headless: Nothing understood in words.map."}};
    for (const Case& c : cases) {
        const RunResult run = runHeadless("'" + image.string() + "' --frames 1 --symbols '" +
                                          (dir.path / c.file).string() + "'");
        EXPECT_EQ(run.status, c.status) << c.file << ": " << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.file << ": " << run.output;
    }
}

// A run killed while it wrote its files left temporaries beside them; the next run that writes
// the same files removes those, and nothing else.
TEST(HeadlessRunner, ARunRemovesTemporariesKilledRunsLeftBesideItsFiles) {
    TempDir dir;
    const fs::path image = dir.path / "nops.sms";
    std::ofstream(image, std::ios::binary) << std::string(16384, '\0');
    std::vector<std::string> expected = {"nops.sms"};
    std::vector<std::string> dead, kept;
    for (const char* target : {"screen.png", "sound.wav", "game.qst"}) {
        expected.push_back(target);
        dead.push_back(files::temporaryPrefix(target) + "Xy12Zq");
        // The user's own files, however alike, stay.
        kept.push_back(std::string(".") + target + ".ab12cd");
        kept.push_back(files::temporaryPrefix(target) + "notours");
    }
    for (const std::string& name : dead) std::ofstream(dir.path / name) << std::string(4096, 'x');
    for (const std::string& name : kept) std::ofstream(dir.path / name) << "mine";
    expected.insert(expected.end(), kept.begin(), kept.end());
    const RunResult run = runHeadless("'" + image.string() + "' --frames 2 --png '" +
                                      (dir.path / "screen.png").string() + "' --wav '" +
                                      (dir.path / "sound.wav").string() + "' --save-state '" +
                                      (dir.path / "game.qst").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(HeadlessRunner, LoadFailuresNameThePathAndTheReason) {
    TempDir dir;
    const fs::path fifo = dir.path / "fifo.sms";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path padded = dir.path / "padded.sms";
    { std::ofstream(padded, std::ios::binary) << std::string(16384 + 512, '\0'); }
    struct Case {
        fs::path path;
        int status;
        const char* reason;
    };
    const fs::path empty = dir.path / "empty.sms";
    { std::ofstream(empty, std::ios::binary); }
    const fs::path text = dir.path / "notes.txt";
    { std::ofstream(text) << "not an image\n"; }
    const fs::path large = dir.path / "large.sms";
    { std::ofstream(large, std::ios::binary); }
    fs::resize_file(large, 5u << 20);
    const Case cases[] = {{dir.path / "missing.sms", 1, "No such file or directory"},
                          {dir.path, 1, "Is a directory"},
                          {fifo, 1, "not a regular file"},
                          {empty, 1, "The file is empty"},
                          {text, 1, "Invalid data file."},
                          {large, 1, "This image is too large"},
                          {padded, 0, "were skipped as a header"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const RunResult run = runHeadless("'" + c.path.string() + "' --frames 1");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.path.string()), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    }
}
#endif

}  // namespace
}  // namespace quarvo
