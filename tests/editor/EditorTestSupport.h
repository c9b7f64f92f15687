// Shared helpers of the editor tests: a deterministic model, scratch files and a stand-in game
// image.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/EditorModel.h"

namespace kubbo::test {

inline std::unique_ptr<EditorModel> makeModel(std::uint64_t seed = 1) {
    return std::make_unique<EditorModel>(std::make_unique<SeededRandom>(seed));
}

// Puts a die straight into the store of a level (no placement rules), ranks by slot.
inline void putDie(EditorModel& m, int level, char letter, int numb, int col, int row) {
    TDiceList& dice = m.store().dice(level);
    ++dice.Count;
    TDice& d = dice.slot(dice.Count);
    d.Rank = dice.Count;
    d.Numb = numb;
    d.Col = col;
    d.Row = row;
    d.Enemy = letter;
}

// A fresh directory per test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("kubbo-test-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 32 KB stand-in for the game image: every byte is a function of its offset, none is zero.
inline std::vector<std::uint8_t> syntheticOriginal() {
    std::vector<std::uint8_t> image(0x8000);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 251) % 255);
    return image;
}

}  // namespace kubbo::test
