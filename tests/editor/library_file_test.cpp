// The level library file: loading with its zero-filled final block, saving, the level shuffle,
// failures.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "EditorTestSupport.h"
#include "editor/core/FileIo.h"
#include "editor/core/LibraryReader.h"

namespace kubbo::test {
namespace {

const Bytes kDendenRecord{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x07,
                          0x00, 0x01, 0x11, 0x00, 0x00, 0x01, 0x00};

// A record of one die of the given type byte at the given position; empty map.
Bytes recordWithDie(std::uint8_t type, std::uint8_t lo, std::uint8_t hi) {
    Bytes r(kDendenRecord);
    r[10] = type;
    r[11] = lo;
    r[12] = hi;
    return r;
}

// The same record grown to exactly 127 bytes with run bytes that readers skip.
Bytes paddedTo127(const Bytes& record) {
    Bytes out(127 - record.size(), 0x80);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

Bytes cat3(const Bytes& a, const Bytes& b, const Bytes& c) {
    Bytes out(a);
    out.insert(out.end(), b.begin(), b.end());
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

void loadBytes(EditorModel& m, const ScratchDir& dir, const Bytes& bytes) {
    writeBytes(dir.path("in.lib"), bytes);
    const FileResult r = m.BtnLoadClick(dir.path("in.lib"));
    ASSERT_TRUE(r.ok) << r.error;
}

bool levelIsEmpty(const EditorModel& m, int level) {
    return m.store().dice(level).Count == 0 && m.store().map(level).Cells == TMap{}.Cells;
}

struct ZeroFillCase {
    const char* name;
    Bytes file;
    int levels;         // levels in the list after the load
    int levelsWithDie;  // the first ones, each with one die
};

TEST(LibraryLoad, ZeroFillOfTheLastBlockAndWholeBlocks) {
    Bytes twoPadded = paddedTo127(kDendenRecord);
    const Bytes second = paddedTo127(recordWithDie(0x23, 5, 0));
    twoPadded.insert(twoPadded.end(), second.begin(), second.end());
    Bytes hundredAndFive;
    for (int k = 0; k < 105; ++k)
        hundredAndFive.insert(hundredAndFive.end(), kDendenRecord.begin(), kDendenRecord.end());
    const ZeroFillCase cases[] = {
        // 15 bytes + 112 zero bytes: 37 triples and one single zero add 38 empty levels; the last
        // is cleared.
        {"one short record", kDendenRecord, 39, 1},
        {"one record filling a block", paddedTo127(kDendenRecord), 1, 1},
        {"two records filling two blocks", twoPadded, 2, 2},
        {"more than 100 records", hundredAndFive, 100, 100},
        {"empty file", {}, 0, 0},
        {"three zero bytes", {0, 0, 0}, 43, 0},  // 127 zero bytes: 42 triples and a single one
    };
    for (const ZeroFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        auto m = makeModel();
        loadBytes(*m, dir, c.file);
        EXPECT_EQ(m->levelCount(), c.levels);
        EXPECT_EQ(m->levelItems().size(), static_cast<std::size_t>(c.levels));
        if (c.levels > 0) {
            EXPECT_EQ(m->levelItems().back(), "Level " + std::to_string(c.levels));
        }
        for (int k = 1; k <= c.levels; ++k)
            EXPECT_EQ(m->store().dice(k).Count, k <= c.levelsWithDie ? 1 : 0) << k;
        // Level 1 is drawn after a load, which marks its start area; every other slot is empty.
        for (int k = std::max(c.levels + 1, 2); k <= kLevelSlots; ++k)
            EXPECT_TRUE(levelIsEmpty(*m, k)) << k;
        EXPECT_EQ(m->CurLevel(), 1);
        EXPECT_EQ(m->selectedItem(), c.levels > 0 ? 0 : -1);
    }
}

TEST(LibraryLoad, DieFieldsAndMalformedEntries) {
    ScratchDir dir;
    auto m = makeModel();
    Bytes file =
        recordWithDie(0x35, 0xA7, 0x01);  // Glove, E-numb 5, position 0x1A7 = row 13, column 7
    // Seven dice: no dice; the bytes up to the next 0x00 are skipped as if they were the tileset
    // list.
    file.insert(file.end(), {0x05, 0x00, 0x07, 0x44, 0x01, 0x33, 0x00});
    // Unknown type byte and a position far below the grid.
    const Bytes odd = recordWithDie(0x17, 0x00, 0x19);
    file.insert(file.end(), odd.begin(), odd.end());
    loadBytes(*m, dir, file);
    ASSERT_GE(m->levelCount(), 3);
    const TDice& glove = m->store().dice(1).slot(1);
    EXPECT_EQ(glove.Enemy, 'G');
    EXPECT_EQ(glove.Numb, 5);
    EXPECT_EQ(glove.Col, 7);
    EXPECT_EQ(glove.Row, 13);
    EXPECT_EQ(glove.Rank, 1);
    EXPECT_EQ(m->store().dice(2).Count, 0);
    EXPECT_TRUE(levelIsEmpty(*m, 2));
    const TDice& odd3 = m->store().dice(3).slot(1);
    EXPECT_EQ(odd3.Enemy, ' ');
    EXPECT_EQ(odd3.Numb, 7);
    EXPECT_EQ(odd3.Row, 200);
    EXPECT_EQ(odd3.Col, 0);
    // The level with its die outside the grid still saves and reads back the same.
    ASSERT_TRUE(m->BtnSaveClick(dir.path("out.lib")).ok);
    auto again = makeModel();
    loadBytes(*again, dir, readBytes(dir.path("out.lib")));
    EXPECT_EQ(again->store().dice(2).slot(1).Row, 200);
    EXPECT_EQ(again->store().dice(2).slot(1).Numb, 7);
}

TEST(LibraryLoad, FailureLeavesTheStoreAsItWas) {
    ScratchDir dir;
    auto m = makeModel();
    m->BtnNewLevClick();
    putDie(*m, 2, 'M', 3, 4, 4);
    m->setSelectedItem(1);
    for (const std::string& path :
         {dir.path("missing.lib"), dir.dir().string(), std::string("/dev/zero")}) {
        const FileResult r = m->BtnLoadClick(path);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
        EXPECT_EQ(m->levelCount(), 2);
        EXPECT_EQ(m->selectedItem(), 1);
        EXPECT_EQ(m->store().dice(2).Count, 1);
    }
}

TEST(LibrarySave, WritesOnlyLevelsWithDiceAndRanksComeBackAsSlots) {
    ScratchDir dir;
    auto m = makeModel();
    for (int k = 0; k < 3; ++k) m->BtnNewLevClick();
    putDie(*m, 1, 'D', 1, 0, 0);
    putDie(*m, 3, 'C', 2, 3, 3);
    putDie(*m, 4, 'S', 3, 6, 6);
    putDie(*m, 4, 'J', 4, 10, 6);
    m->store().dice(4).slot(1).Rank = 2;  // as the random-dice option can leave them
    m->store().dice(4).slot(2).Rank = 1;
    ASSERT_TRUE(m->BtnSaveClick(dir.path("four.lib")).ok);
    const Bytes file = readBytes(dir.path("four.lib"));
    EXPECT_EQ(file, cat3(m->WriteLibLevel(1), m->WriteLibLevel(3), m->WriteLibLevel(4)));
    EXPECT_FALSE(m->progressVisible());

    auto loaded = makeModel();
    loadBytes(*loaded, dir, file);
    EXPECT_GE(loaded->levelCount(), 3);
    EXPECT_EQ(loaded->store().dice(1).slot(1).Enemy, 'D');
    EXPECT_EQ(loaded->store().dice(2).slot(1).Enemy, 'C');
    EXPECT_EQ(loaded->store().dice(3).slot(2).Enemy, 'J');
    EXPECT_EQ(loaded->store().dice(3).slot(1).Rank, 1);
    EXPECT_EQ(loaded->store().dice(3).slot(2).Rank, 2);
    for (int k = 4; k <= loaded->levelCount(); ++k) EXPECT_TRUE(levelIsEmpty(*loaded, k)) << k;
}

// Each level k gets one die whose E-numb and column tell it apart in the saved file.
std::unique_ptr<EditorModel> numberedLevels(int n, std::uint64_t seed) {
    auto m = makeModel(seed);
    for (int k = 2; k <= n; ++k) m->BtnNewLevClick();
    for (int k = 1; k <= n; ++k) putDie(*m, k, 'D', 1, k % 30, 0);
    return m;
}

std::vector<int> savedOrder(const Bytes& file) {
    std::vector<int> order;
    for (std::size_t at = 0; at + kDendenRecord.size() <= file.size(); at += kDendenRecord.size())
        order.push_back(file[at + kDendenRecord.size() - 4]);
    return order;
}

TEST(LibrarySave, ShuffleKeepsTheLastTwoPlacesAndStaysAPermutation) {
    for (int n : {1, 2, 3, 4, 10}) {
        SCOPED_TRACE(n);
        ScratchDir dir;
        auto m = numberedLevels(n, 5 + n);
        m->setRandLevLib(true);
        int progressCalls = 0;
        m->setProgressObserver([&] { ++progressCalls; });
        ASSERT_TRUE(m->BtnSaveClick(dir.path("s.lib")).ok);
        std::vector<int> order = savedOrder(readBytes(dir.path("s.lib")));
        ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
        if (n >= 2) {
            EXPECT_EQ(order[n - 2], n - 1);
            EXPECT_EQ(order[n - 1], n);
        }
        if (n == 10) {
            std::vector<int> identity(10);
            for (int k = 0; k < 10; ++k) identity[k] = k + 1;
            EXPECT_NE(order, identity);
            EXPECT_EQ(progressCalls, 22);  // shown, 20 passes, hidden
        }
        std::sort(order.begin(), order.end());
        for (int k = 0; k < n; ++k) EXPECT_EQ(order[k], k + 1);
        EXPECT_FALSE(m->progressVisible());
        EXPECT_EQ(m->progressPosition(), 0);
    }
}

TEST(LevelOrderShuffle, MovesMostPlacesKeepsTheLastTwoAndRepeatsWithItsSeed) {
    std::vector<int> identity(45);
    for (int k = 0; k < 45; ++k) identity[k] = k + 1;
    std::set<std::vector<int>> orders;
    for (std::uint64_t seed : {1u, 7u, 42u, 2024u, 99991u}) {
        SCOPED_TRACE(seed);
        std::vector<int> order = identity;
        SeededRandom random(seed);
        int passes = 0;
        shuffleLevelOrder(order, random, [&] { ++passes; });
        EXPECT_EQ(passes, 20);
        EXPECT_EQ(order[43], 44);
        EXPECT_EQ(order[44], 45);
        int moved = 0;
        for (int k = 0; k < 43; ++k) moved += order[k] != k + 1;
        // Of the 43 places that may move, a fair shuffle leaves about one where it was.
        EXPECT_GE(moved, 36);
        std::vector<int> again = identity;
        SeededRandom same(seed);
        shuffleLevelOrder(again, same, {});
        EXPECT_EQ(again, order);
        orders.insert(order);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, identity);
    }
    EXPECT_EQ(orders.size(), 5u);
}

TEST(LibrarySave, AFailedWriteKeepsTheOldFile) {
    ScratchDir dir;
    const std::string target = dir.path("keep.lib");
    writeBytes(target, kDendenRecord);
    auto m = numberedLevels(60, 1);
    // Half-way failure: the file size limit stops the write after 64 bytes.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const FileResult r = m->BtnSaveClick(target);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(readBytes(target), kDendenRecord);
    // Nothing but the old file and its backup, a copy of it, is left in the directory.
    EXPECT_EQ(readBytes(target + ".bak"), kDendenRecord);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.dir()), {}), 2);

    // And a save that works replaces it, through a symbolic link as well, keeping the link.
    ASSERT_TRUE(m->BtnSaveClick(target).ok);
    EXPECT_EQ(readBytes(target).size(), 60 * kDendenRecord.size());
    const std::string link = dir.path("link.lib");
    std::filesystem::create_symlink(target, link);
    writeBytes(target, kDendenRecord);
    ASSERT_TRUE(m->BtnSaveClick(link).ok);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(target).size(), 60 * kDendenRecord.size());
}

}  // namespace
}  // namespace kubbo::test
