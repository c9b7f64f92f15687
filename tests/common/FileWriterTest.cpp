// The file writer every save goes through: a file streamed in pieces, an abandoned write, and the
// temporaries of killed earlier writes cleared up by every writer, other files left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ScreenPng.h"
#include "WavFile.h"
#include "common/FileWriter.h"
#include "debug/BreakpointStore.h"
#include "editor/core/FileIo.h"
#include "machine/MachineState.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class Scratch {
  public:
    Scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("file-writer-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileWriter, StreamsPiecesIntoOneFileAndPutsItInPlaceOnlyAtCommit) {
    Scratch dir;
    const fs::path target = dir.path() / "sound.wav";
    put(target, "old");
    {
        files::ReplacingWriter writer;
        ASSERT_EQ(writer.open(target), "");
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(writer.write(bytesOf("piece " + std::to_string(i) + "\n")), "");
        EXPECT_EQ(contents(target), "old") << "the target changed before the commit";
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // the target and one temporary
        ASSERT_EQ(writer.commit(), "");
        // Nothing more is written once committed.
        EXPECT_NE(writer.write(bytesOf("late")), "");
    }
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "piece " + std::to_string(i) + "\n";
    EXPECT_EQ(contents(target), expected);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"sound.wav"}));

    // A write given up half-way (an error elsewhere, the writer dropped) leaves the old file whole
    // and no temporary.
    {
        files::ReplacingWriter writer;
        ASSERT_EQ(writer.open(target), "");
        ASSERT_EQ(writer.write(bytesOf("half")), "");
    }
    EXPECT_EQ(contents(target), expected);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"sound.wav"}));
}

// The sound is streamed into the file in pieces; what arrives is exactly the whole-file layout.
TEST(FileWriter, AStreamedWavFileIsTheWholeFileLayout) {
    Scratch dir;
    std::vector<std::int16_t> samples(150001);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 2654435761u >> 7);
    const fs::path target = dir.path() / "long.wav";
    ASSERT_EQ(quarvo::writeWavFile(target, samples, 44100), "");
    const Bytes whole = quarvo::wavBytes(samples, 44100);
    EXPECT_EQ(contents(target), std::string(whole.begin(), whole.end()));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"long.wav"}));
    EXPECT_NE(
        quarvo::writeWavFile(dir.path() / "none" / "x.wav", samples, 44100).find("cannot write "),
        std::string::npos);
}

// Each writer of a file, and where it writes in a folder.
struct Writer {
    const char* name;
    std::function<fs::path(const fs::path& dir)> target;
    std::function<std::string(const fs::path& dir)> write;
};

std::vector<Writer> writers() {
    quarvo::RgbPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rgb.assign(6, 0x80);
    const auto store = [](const fs::path& dir) { return quarvo::BreakpointStore(dir.string()); };
    const auto image = [](const fs::path& dir) { return (dir / "game.sms").string(); };
    return {
        {"the writer", [](const fs::path& dir) { return dir / "plain.bin"; },
         [](const fs::path& dir) { return files::replaceFile(dir / "plain.bin", bytesOf("new")); }},
        {"kubboedit's save", [](const fs::path& dir) { return dir / "game.lib"; },
         [](const fs::path& dir) {
             std::string error;
             return kubbo::replaceFile(dir / "game.lib", bytesOf("new"), error) ? std::string()
                                                                                : error;
         }},
        {"the PNG writer", [](const fs::path& dir) { return dir / "shot.png"; },
         [picture](const fs::path& dir) { return quarvo::writePng(dir / "shot.png", picture); }},
        {"the state and sound writer", [](const fs::path& dir) { return dir / "game.qst"; },
         [](const fs::path& dir) {
             return quarvo::writeStateFile(dir / "game.qst", bytesOf("state"));
         }},
        {"the WAV writer", [](const fs::path& dir) { return dir / "sound.wav"; },
         [](const fs::path& dir) {
             const std::vector<std::int16_t> samples(1000, 7);
             return quarvo::writeWavFile(dir / "sound.wav", samples, 44100);
         }},
        {"the breakpoint store",
         [store, image](const fs::path& dir) { return fs::path(store(dir).fileFor(image(dir))); },
         [store, image](const fs::path& dir) {
             return store(dir).save(quarvo::SavedBreakpoints{image(dir), 1, {}});
         }},
    };
}

TEST(FileWriter, EveryWriterRemovesTheTemporariesKilledWritesLeftOfItsTargetAndNothingElse) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        Scratch dir;
        const fs::path target = writer.target(dir.path());
        const std::string base = target.filename();
        const std::string prefix = files::temporaryPrefix(base);
        put(target, "old");
        // Left by killed writes of this target: the writer's shape, and kubboedit's earlier one.
        const std::vector<std::string> dead = {prefix + "aB3dE9",
                                               "." + base + ".kubbo-save-Qx12z9"};
        // Not to be touched: a write still running (it holds its lock), another target's
        // temporary, names close to the shape, and the user's own files.
        const std::string live = prefix + "zz0000";
        const std::vector<std::string> kept = {
            live,
            files::temporaryPrefix("other.bin") + "aB3dE9",
            prefix + "abc",
            prefix + "aB3dE9x",
            prefix + "ab.cd!",
            "." + base + ".backup",
            base + ".bak",
        };
        for (const std::string& name : dead) put(dir.path() / name, "dead");
        for (const std::string& name : kept) put(dir.path() / name, "kept");
        const int held = ::open((dir.path() / live).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);

        ASSERT_EQ(writer.write(dir.path()), "");
        ::close(held);
        EXPECT_NE(contents(target), "old");
        std::set<std::string> expected(kept.begin(), kept.end());
        expected.insert(base);
        EXPECT_EQ(namesIn(dir.path()), expected);
        for (const std::string& name : kept) EXPECT_EQ(contents(dir.path() / name), "kept") << name;
    }
}

}  // namespace
