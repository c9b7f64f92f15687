// Writes the libraries of the fuzz seed corpus: levels built straight into the store and saved as
// the editor saves them. Not part of the build; run by hand after a change of the level record:
//   g++ -std=c++20 -I. tests/fuzz/corpus/make_seeds.cpp editor/core/*.cpp -o /tmp/make_seeds
//   /tmp/make_seeds tests/fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor/core/CartridgeImage.h"
#include "editor/core/EditorModel.h"

namespace {

using namespace kubbo;

const char kLetters[] = {'D', 'C', 'G', 'S', 'J', 'M', 'H', 'B'};

// Level k: a wall frame, a few wall runs and block columns that depend on k, and 1-6 dice.
void buildLevel(LevelStore& store, int level, bool busy) {
    TMap& map = store.map(level);
    TDiceList& dice = store.dice(level);
    clearLevel(map, dice);
    for (int col = 0; col < kColumns; ++col) {
        map.Cells[col][0] = 100;
        map.Cells[col][kRows - 1] = 100;
    }
    for (int row = 0; row < kRows; ++row) {
        map.Cells[0][row] = 100;
        map.Cells[kColumns - 1][row] = 100;
    }
    const int runs = busy ? 24 : 3 + level % 5;
    for (int r = 0; r < runs; ++r) {
        const int row = 3 + (level * 7 + r * 5) % (kRows - 6);
        const int from = 2 + (level + r * 3) % 10;
        const int length = 2 + (level * 3 + r) % (busy ? 3 : 12);
        for (int col = from; col < from + length && col < kColumns - 2; col += busy ? 2 : 1) {
            if (map.Cells[col][row] == 0) map.Cells[col][row] = 100;
        }
        // A block: its top cell and the two below.
        const int blockCol = 4 + (level * 5 + r * 7) % (kColumns - 8);
        const int blockRow = 4 + (level + r * 11) % (kRows - 10);
        if (map.Cells[blockCol][blockRow] == 0 && map.Cells[blockCol][blockRow + 1] == 0 &&
            map.Cells[blockCol][blockRow + 2] == 0) {
            map.Cells[blockCol][blockRow] = 101;
        }
    }
    const int count = 1 + level % kMaxDice;
    for (int k = 1; k <= count; ++k) {
        TDice& d = dice.slot(k);
        d.Rank = k;
        d.Numb = 1 + (level + k) % 9;
        d.Col = 2 + (k * 5 + level) % (kColumns - 5);
        d.Row = 2 + (k * 3 + level * 2) % (kRows - 5);
        d.Enemy = kLetters[(level + k) % 8];
    }
    dice.Count = count;
}

// Level k with its first `rows` rows checkered (every cell a run of its own, the longest map
// record there is) and two dice; 28 rows give the largest level record.
void buildCheckeredLevel(LevelStore& store, int level, int rows) {
    TMap& map = store.map(level);
    TDiceList& dice = store.dice(level);
    clearLevel(map, dice);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            if ((col + row + level) % 2 == 0) map.Cells[col][row] = 100;
        }
    }
    for (int k = 1; k <= 2; ++k) {
        TDice& d = dice.slot(k);
        d.Rank = k;
        d.Numb = 1 + (level + k) % 9;
        d.Col = 3 + k * 9;
        d.Row = 4 + (level * 3) % (kRows - 8);
        d.Enemy = kLetters[(level + k) % 8];
    }
    dice.Count = 2;
}

void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    struct Library {
        const char* name;
        int levels;
        bool busy;
    };
    for (const Library& lib :
         {Library{"hundred_levels", 100, false}, Library{"hundred_busy_levels", 100, true},
          Library{"ten_levels", 10, false}}) {
        EditorModel model(std::make_unique<SeededRandom>(7));
        std::vector<int> order;
        for (int level = 1; level <= lib.levels; ++level) {
            buildLevel(model.store(), level, lib.busy);
            order.push_back(level);
        }
        const Bytes bytes = model.libraryBytes(order);
        write(dir + "/editor_library/" + lib.name + ".lib", bytes);
        // The cartridge target reads an option byte, then the library.
        Bytes withOptions{0x00};
        withOptions.insert(withOptions.end(), bytes.begin(), bytes.end());
        write(dir + "/editor_cartridge/" + lib.name + ".in", withOptions);
    }

    // The longest library: 100 fully checkered levels (too large for a cartridge, so the cartridge
    // target refuses it).
    {
        EditorModel model(std::make_unique<SeededRandom>(7));
        std::vector<int> order;
        for (int level = 1; level <= kLevelSlots; ++level) {
            buildCheckeredLevel(model.store(), level, kRows);
            order.push_back(level);
        }
        const Bytes bytes = model.libraryBytes(order);
        write(dir + "/editor_library/hundred_checkered_levels.lib", bytes);
        Bytes withOptions{0x00};
        withOptions.insert(withOptions.end(), bytes.begin(), bytes.end());
        write(dir + "/editor_cartridge/hundred_checkered_levels.in", withOptions);
    }
    // A full image: 50 levels as busy as still fit the cartridge, so the last entry ends near its
    // end.
    const Bytes original(kOriginalSize, 0x11);
    Bytes full;
    for (int rows = 1; rows <= kRows; ++rows) {
        EditorModel model(std::make_unique<SeededRandom>(7));
        std::vector<int> order;
        for (int level = 1; level <= kMinimumEntries; ++level) {
            buildCheckeredLevel(model.store(), level, rows);
            order.push_back(level);
        }
        SeededRandom random(7);
        if (buildCartridgeImage(original, model.store(), order, 1, false, random).result !=
            ImageResult::Built)
            break;
        full = model.libraryBytes(order);
    }
    Bytes withOptions{0x00};
    withOptions.insert(withOptions.end(), full.begin(), full.end());
    write(dir + "/editor_cartridge/full_image.in", withOptions);
    return 0;
}
