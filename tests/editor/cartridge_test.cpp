// The cartridge image: patches, pointer tables, the 50-entry sequence, the size check and the
// messages.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "EditorTestSupport.h"
#include "editor/core/CartridgeImage.h"

namespace kubbo::test {
namespace {

// Saves small models as cartridge images and reads the bytes back through the image's two pointer
// tables. The order of levels is checked by a code hidden in the data: numberedLevels places a die
// according to the level's number, and levelOfEntry turns that position back into the number. The
// Cartridge fixture writes a synthetic original before each test, because a save needs one to
// build on. The size limit test calls buildCartridgeImage directly to see the exact end address.
// Pointers are little-endian words, and their values serve directly as offsets into the image.
int word(const Bytes& image, std::size_t at) {
    return image[at] | image[at + 1] << 8;
}
// Entries count from 1 and take two bytes each, so entry 3 is read at table offset 4. A zero
// pointer marks an unused place.
int mapPointer(const Bytes& image, int j) {
    return word(image, kMapPointerTable + 2 * (j - 1));
}
// Points at the tileset list that closes an entry, just behind its dice; levelOfEntry relies on
// that to step backwards to them.
int tilesetPointer(const Bytes& image, int j) {
    return word(image, kTilesetPointerTable + 2 * (j - 1));
}

// Each level k holds one Denden whose column is k % 30 and row k / 30, so its entry names it.
std::unique_ptr<EditorModel> numberedLevels(int n, const std::vector<int>& withoutDice = {}) {
    auto m = makeModel();
    // A new model already has level 1, so n levels take n - 1 clicks.
    for (int k = 2; k <= n; ++k) m->BtnNewLevClick();
    for (int k = 1; k <= n; ++k)
        if (std::find(withoutDice.begin(), withoutDice.end(), k) == withoutDice.end())
            putDie(*m, k, 'D', 1, k % 30, k / 30);
    return m;
}

// Level number named by the Denden entry of image entry j (die entries lie right before the tileset
// list).
int levelOfEntry(const Bytes& image, int j) {
    // A die takes three bytes, a code and a little-endian position of row * 32 + column, and up to
    // six dice are tried from the last backwards. Level 37 has its die at column 7, row 1, which
    // is position 39; 39 / 32 * 30 + 39 % 32 gives 37 again.
    for (int back = 1; back <= 6; ++back) {
        const int at = tilesetPointer(image, j) - 3 * back;
        if (image[at] != 0x11) continue;
        const int position = image[at + 1] | image[at + 2] << 8;
        return position / 32 * 30 + position % 32;
    }
    // No level has this number, so an entry without the die fails the comparison in the caller.
    return -1;
}

// The test framework builds a new fixture for each test, and with it a new directory. Saves within
// one test share out.sms, so a later one overwrites the earlier.
class Cartridge : public ::testing::Test {
  protected:
    void SetUp() override { writeBytes(original(), syntheticOriginal()); }
    std::string original() const { return dir.path("kubbo.ori"); }
    std::string out() const { return dir.path("out.sms"); }
    // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. If
    // nothing was written the result is empty, so callers assert the size before they index into
    // it.
    Bytes save(EditorModel& m, SmsResult expected = SmsResult::Saved) {
        EXPECT_EQ(m.BtnSaveSmsClick(out(), original()), expected) << m.errorText();
        return readBytes(out());
    }
    ScratchDir dir;
};

TEST_F(Cartridge, ImageLayoutPatchesAndFirstEntry) {
    auto m = makeModel();
    putDie(*m, 1, 'D', 1, 0, 0);
    const Bytes image = save(*m);
    ASSERT_EQ(image.size(), 49152u);
    EXPECT_EQ(m->errorText(), "");
    const Bytes ori = syntheticOriginal();
    struct Patch {
        std::size_t at;
        Bytes bytes;
    };
    const Patch patches[] = {{0x0003, {0x31, 0xF0, 0xDF}},
                             {0x0078, {0xCD, 0xE0, 0x68}},
                             {0x0E54, {0x11, 0xFE, 0x68}},
                             {0x157E, {0x11, 0xFE, 0x6A}},
                             {0x68E0, {0x3E, 0x02, 0x32, 0xFF, 0xFF, 0x21, 0x00, 0xC0, 0xC9}}};
    // Marks the patched offsets so that the sweep below can demand that the other bytes are
    // unchanged.
    std::vector<bool> patched(0x6900, false);
    for (const Patch& p : patches)
        for (std::size_t k = 0; k < p.bytes.size(); ++k) {
            EXPECT_EQ(image[p.at + k], p.bytes[k]) << std::hex << p.at + k;
            patched[p.at + k] = true;
        }
    // Up to 0x68DB the unpatched bytes come from the original, and from 0x68DC they must be zero.
    // The synthetic original contains no zero byte, so one left over there would be noticed.
    for (std::size_t a = 0; a < 0x6900; ++a) {
        if (!patched[a]) {
            ASSERT_EQ(image[a], a < 0x68DC ? ori[a] : 0) << std::hex << a;
        }
    }
    for (std::size_t a = 0x7FF0; a <= 0x7FFF; ++a) EXPECT_EQ(image[a], 0) << std::hex << a;

    EXPECT_EQ(mapPointer(image, 1), 0x6D00);
    // The tileset list starts 13 bytes into the entry, right after the three bytes of its one die,
    // and adds two more bytes, its tileset and the terminator. That makes the 15-byte step used
    // below.
    EXPECT_EQ(tilesetPointer(image, 1), 0x6D00 + 13);
    const Bytes entry(image.begin() + 0x6D00, image.begin() + 0x6D00 + 15);
    EXPECT_EQ(entry, (Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x07, 0x00, 0x01, 0x11, 0x00,
                            0x00, 0x01, 0x00}));
    // 50 copies, each with its own pointers, then zeros.
    for (int j = 1; j <= 50; ++j) {
        EXPECT_EQ(mapPointer(image, j), 0x6D00 + 15 * (j - 1));
        EXPECT_EQ(tilesetPointer(image, j), 0x6D00 + 15 * (j - 1) + 13);
    }
    EXPECT_EQ(mapPointer(image, 51), 0);
    EXPECT_EQ(tilesetPointer(image, 51), 0);
    // Fifty entries of 15 bytes are 750, so the level data ends before 0x6FEE and zeros fill the
    // image from there.
    for (std::size_t a = 0x6D00 + 50 * 15; a < image.size(); ++a)
        ASSERT_EQ(image[a], 0) << std::hex << a;
    EXPECT_FALSE(m->progressVisible());
    EXPECT_EQ(m->progressPosition(), 0);
}

// firstEntries may stop early, as it need only show the start and the wrap-around, while entries
// is the full number of places used.
struct SequenceCase {
    const char* name;
    int levels;
    std::vector<int> withoutDice;
    int selected;  // list item, -1 for none
    std::vector<int> firstEntries;
    int entries;
};

TEST_F(Cartridge, EntrySequenceFromTheSelectedLevel) {
    // The sequence starts at the selected level, or at the next one with dice if that has none,
    // and wraps round until 50 places are filled. Item 4 is level 5, so eight levels run 5 to 8
    // and then 1 to 4. With no selection it starts at the first level. More than fifty levels are
    // not cut: sixty take sixty places.
    const SequenceCase cases[] = {
        {"eight levels from level 5", 8, {}, 4, {5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1}, 50},
        {"one level with dice among three", 3, {1, 3}, 0, {2, 2, 2, 2}, 50},
        {"skips levels without dice", 4, {2}, -1, {1, 3, 4, 1, 3, 4}, 50},
        {"sixty levels from level 58", 60, {}, 57, {58, 59, 60, 1, 2}, 60},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = numberedLevels(c.levels, c.withoutDice);
        m->setSelectedItem(c.selected);
        const Bytes image = save(*m);
        ASSERT_EQ(image.size(), 49152u);
        for (std::size_t j = 1; j <= c.firstEntries.size(); ++j)
            EXPECT_EQ(levelOfEntry(image, static_cast<int>(j)), c.firstEntries[j - 1]) << j;
        // A pointer at the last place and none at the next pins the number of entries exactly.
        EXPECT_NE(mapPointer(image, c.entries), 0);
        EXPECT_EQ(mapPointer(image, c.entries + 1), 0);
        // Sorting removes the starting point, leaving proof that each of the sixty levels was
        // written once.
        if (c.entries == 60) {
            std::vector<int> seen;
            for (int j = 1; j <= 60; ++j) seen.push_back(levelOfEntry(image, j));
            std::sort(seen.begin(), seen.end());
            for (int k = 1; k <= 60; ++k) EXPECT_EQ(seen[k - 1], k);
        }
    }
}

// Models are made by a function because each case needs a fresh one. An empty reason means that
// the message already says everything.
TEST_F(Cartridge, RefusalsWriteNothing) {
    struct Refusal {
        const char* name;
        std::function<std::unique_ptr<EditorModel>()> make;
        std::string originalPath;
        std::string outPath;
        SmsResult result;
        const char* message;
        std::string reason;  // the second line, when there is more to say than the sentence
    };
    auto heavy = [] {
        // A checkerboard of walls: each level's map section is far too large for fifty entries.
        auto m = numberedLevels(1);
        for (int i = 0; i < kCellCount; ++i)
            if ((cellCol(i) + cellRow(i)) % 2 == 0) m->store().map(1).at(i) = kCodeWall;
        return m;
    };
    const std::string keep = dir.path("keep.sms");
    writeBytes(dir.path("short.ori"), Bytes(100, 1));
    // The second case lacks both dice and an original and reports the original, so that check
    // comes first. A short original shares its message with a missing one, and the reason then
    // gives the size found and the size expected.
    const Refusal cases[] = {
        {"no level with dice",
         [] {
             return numberedLevels(3, {1, 2, 3});
         },
         original(), keep, SmsResult::NoLevelWithDice, msg::kNoDice, ""},
        {"no level with dice and no original", [] { return numberedLevels(1, {1}); },
         dir.path("none.ori"), keep, SmsResult::Failed, msg::kNoOriginal, ""},
        {"too large", heavy, original(), keep, SmsResult::TooLarge, msg::kTooLarge, ""},
        {"no original", [] { return numberedLevels(2); }, dir.path("none.ori"), keep,
         SmsResult::Failed, msg::kNoOriginal, ""},
        {"short original", [] { return numberedLevels(2); }, dir.path("short.ori"), keep,
         SmsResult::Failed, msg::kNoOriginal,
         "Cannot use \"" + dir.path("short.ori") + "\": it holds 100 bytes, 32768 expected"},
        {"output not writable", [] { return numberedLevels(2); }, original(),
         dir.path("no/such/dir.sms"), SmsResult::Failed, msg::kNoOriginal,
         "Cannot write \"" + dir.path("no/such/dir.sms") + "\": " + std::strerror(ENOENT)},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so the bytes found afterwards show what that case did to an
        // existing file.
        writeBytes(keep, {1, 2, 3});
        auto m = c.make();
        EXPECT_EQ(m->BtnSaveSmsClick(c.outPath, c.originalPath), c.result);
        EXPECT_EQ(m->errorText(), c.message);
        EXPECT_EQ(m->smsFailureReason(), c.reason);
        EXPECT_EQ(readBytes(keep), (Bytes{1, 2, 3}));
        EXPECT_FALSE(m->progressVisible());
    }
    // An extra entry would betray a backup, a temporary file or a partial image left behind by a
    // refusal.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.dir()), {}),
              3);  // ori, short, keep
}

// Walls in even rows and even columns (never above one another), plus optionally one in the last
// cell.
void wallPattern(TMap& map, int walls, bool lastCell) {
    // Starts from an empty map, so patterns do not add up between attempts. Sixteen walls fill a
    // row: wall 17 goes to column 2, row 2, and 224 walls reach down to row 26.
    map = TMap{};
    for (int w = 0; w < walls; ++w) map.at(cellIndex(2 * (w % 16), 2 * (w / 16))) = kCodeWall;
    if (lastCell) map.at(kCellCount - 1) = kCodeWall;
}

TEST_F(Cartridge, LevelDataMayEndAtBFFEButNotLater) {
    // Fifty levels written once each; the patterns are chosen so the data ends exactly at `end`.
    for (const int end : {0xBFFF, 0xC000}) {
        SCOPED_TRACE(end);
        auto m = numberedLevels(50);
        // Measures a level by its library record, which is as long as its cartridge entry. The
        // check on built.end below would fail if the two lengths came apart.
        auto recordSize = [&](int level) {
            return static_cast<int>(m->WriteLibLevel(level).size());
        };
        bool found = false;
        // Forty-nine levels share one pattern, so base moves the total in large steps, and the
        // fiftieth level is varied to make up the rest. Setting found also stops the outer loops
        // before they rewrite a map, so the store keeps the patterns that fitted.
        for (int base = 200; base <= 224 && !found; ++base) {
            for (int k = 1; k < 50; ++k) wallPattern(m->store().map(k), base, false);
            int first49 = 0;
            for (int k = 1; k < 50; ++k) first49 += recordSize(k);
            for (int walls = 0; walls <= 224 && !found; ++walls)
                for (bool last : {false, true}) {
                    wallPattern(m->store().map(50), walls, last);
                    if (0x6D00 + first49 + recordSize(50) == end) {
                        found = true;
                        break;
                    }
                }
        }
        ASSERT_TRUE(found);
        std::vector<int> order;
        for (int k = 1; k <= 50; ++k) order.push_back(k);
        SeededRandom random(1);
        const CartridgeImage built =
            buildCartridgeImage(syntheticOriginal(), m->store(), order, 1, false, random);
        EXPECT_EQ(static_cast<int>(built.end), end);
        EXPECT_EQ(built.entries, 50);
        EXPECT_EQ(built.result, end == 0xBFFF ? ImageResult::Built : ImageResult::TooLarge);
        if (built.result == ImageResult::Built) {
            ASSERT_EQ(built.image.size(), kImageSize);
            EXPECT_EQ(built.image[0xBFFE], 0x00);  // the last entry's terminator
            EXPECT_EQ(built.image[0xBFFD], 0x01);  // its Denden tileset
            EXPECT_EQ(built.image[0xBFFF], 0x00);
        }
    }
}

TEST_F(Cartridge, ShufflesChangeOrderButNotTheStore) {
    auto m = numberedLevels(10);
    // Gives level 3 four dice, so the dice shuffle has something to reorder; levelOfEntry looks
    // through them for the one that carries the number.
    putDie(*m, 3, 'C', 2, 10, 10);
    putDie(*m, 3, 'S', 3, 20, 20);
    putDie(*m, 3, 'J', 4, 4, 20);
    // A full copy taken before the save, to compare with the store afterwards.
    const LevelStore before = m->store();
    m->setSelectedItem(4);
    m->setLevRandSms(true);
    m->setDiceRandSms(true);
    std::vector<int> positions;
    // Has to be set before the save, which calls it while it runs.
    m->setProgressObserver([&] { positions.push_back(m->progressPosition()); });
    const Bytes image = save(*m);
    ASSERT_EQ(image.size(), 49152u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions[20], 100);
    EXPECT_FALSE(m->progressVisible());
    // The last two places never move and the sequence starts at place 1, so entries 9 and 10 are
    // levels 9, 10.
    EXPECT_EQ(levelOfEntry(image, 9), 9);
    EXPECT_EQ(levelOfEntry(image, 10), 10);
    std::vector<int> order;
    for (int j = 1; j <= 10; ++j) order.push_back(levelOfEntry(image, j));
    // After ten entries the same order repeats. An entry and the one ten places earlier are
    // therefore always one whole round of level data apart, whatever the shuffle chose.
    for (int j = 11; j <= 50; ++j)
        EXPECT_EQ(mapPointer(image, j) - mapPointer(image, j - 10),
                  mapPointer(image, 11) - mapPointer(image, 1));
    // The shuffled order must still be a permutation, with no level lost or doubled.
    std::sort(order.begin(), order.end());
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(order[k - 1], k);
    // Both shuffles may rearrange what goes into the image but not the user's levels, so cells and
    // dice stay where they were.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(m->store().map(k).Cells, before.map(k).Cells);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(m->store().dice(k).slot(1).Enemy, before.dice(k).slot(1).Enemy);
    EXPECT_EQ(m->store().dice(3).slot(4).Enemy, 'J');
}

// The last two places stay put, so two levels leave nothing to move and three leave place 1 with
// no partner. The shuffle still has to finish, and the order stays 1 to n.
TEST_F(Cartridge, LevelShuffleWithTwoOrThreeLevelsCompletes) {
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        auto m = numberedLevels(n);
        // Selects the last level, where an unshuffled save would start; with the shuffle on, the
        // sequence starts at place 1 regardless.
        m->setSelectedItem(n - 1);
        m->setLevRandSms(true);
        const Bytes image = save(*m);
        ASSERT_EQ(image.size(), 49152u);
        // The expected level cycles through 1 to n: for three levels, entry 4 is 1 + 3 % 3, level
        // 1 again.
        for (int j = 1; j <= 50; ++j) EXPECT_EQ(levelOfEntry(image, j), 1 + (j - 1) % n) << j;
    }
}

}  // namespace
}  // namespace kubbo::test
