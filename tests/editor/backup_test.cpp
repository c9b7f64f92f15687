// The backup a save keeps of the file it replaces, and the image Play writes.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "EditorTestSupport.h"
#include "editor/core/FileBackup.h"

namespace kubbo::test {
namespace {

namespace fs = std::filesystem;

// Saves models into scratch directories and compares the files byte for byte with the backups left
// beside them. The library and cartridge saves go through one table of cases, so both are held to
// the same rules: the previous file moves to ".bak", and a backup that cannot be made stops the
// save. Each case starts with its own directory and model, because a leftover file would itself be
// backed up. The last test compares the image written for Play with ordinary cartridge saves.
const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

// One level with a die, so both saves have something to write.
std::unique_ptr<EditorModel> modelWithADie(const ScratchDir& dir) {
    auto m = makeModel();
    putDie(*m, 1, 'D', 1, 2, 3);
    // The cartridge save builds on this file and fails without it; the library save never receives
    // its path.
    writeBytes(dir.path("kubbo.ori"), syntheticOriginal());
    return m;
}

// The two saves report success in different types, so each wrapper reduces its result to true for
// saved. Both take the original's path, which the library wrapper ignores.
struct SaveCase {
    const char* name;
    const char* file;
    std::function<bool(EditorModel&, const std::string& path, const std::string& original)> save;
};

const SaveCase kSaves[] = {
    {"library", "a.lib",
     [](EditorModel& m, const std::string& path, const std::string&) {
         return m.BtnSaveClick(path).ok;
     }},
    {"sms", "a.sms",
     [](EditorModel& m, const std::string& path, const std::string& original) {
         return m.BtnSaveSmsClick(path, original) == SmsResult::Saved;
     }},
};

TEST(Backup, ASaveOverAFileKeepsTheOneBeforeIt) {
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        auto m = modelWithADie(dir);
        const std::string target = dir.path(c.file), bak = target + ".bak";
        const std::string original = dir.path("kubbo.ori");

        ASSERT_TRUE(c.save(*m, target, original));
        EXPECT_FALSE(fs::exists(bak));  // nothing was there to keep
        const auto first = readBytes(target);

        // The second save must write other bytes than the first, or the backup check could not
        // tell the old version from the new one.
        putDie(*m, 1, 'C', 2, 20, 3);
        ASSERT_TRUE(c.save(*m, target, original));
        EXPECT_EQ(readBytes(bak), first);
        const auto second = readBytes(target);
        EXPECT_NE(second, first);

        // One generation: the next save's backup is the second version.
        m->store().dice(1).Count = 1;
        // With Count back at 1 the second die stays in its slot but is no longer saved, so the
        // target returns to the first version while the backup moves on to the second.
        ASSERT_TRUE(c.save(*m, target, original));
        EXPECT_EQ(readBytes(bak), second);
        EXPECT_EQ(readBytes(target), first);
    }
}

TEST(Backup, WhenTheBackupCannotBeMadeNothingIsSaved) {
    // The member stays is the file type that must still hold the backup name afterwards: the
    // obstacle may not be removed or replaced to make room.
    struct Obstacle {
        const char* name;
        std::function<void(const std::string& bak)> make;
        fs::file_type stays;
    };
    const Obstacle obstacles[] = {
        {"a directory", [](const std::string& bak) { fs::create_directory(bak); },
         fs::file_type::directory},
        {"a FIFO", [](const std::string& bak) { ASSERT_EQ(::mkfifo(bak.c_str(), 0600), 0); },
         fs::file_type::fifo},
    };
    for (const SaveCase& c : kSaves)
        for (const Obstacle& o : obstacles) {
            SCOPED_TRACE(std::string(c.name) + " with the backup name taken by " + o.name);
            ScratchDir dir;
            auto m = modelWithADie(dir);
            const std::string target = dir.path(c.file), bak = target + ".bak";
            writeBytes(target, kOld);
            o.make(bak);

            // The target still holds its old bytes, so the backup has to succeed before the target
            // is touched.
            EXPECT_FALSE(c.save(*m, target, dir.path("kubbo.ori")));
            EXPECT_EQ(readBytes(target), kOld);
            // Just the type is checked, since opening a FIFO that has no writer would block the
            // test.
            EXPECT_EQ(fs::symlink_status(bak).type(), o.stays);
        }
}

TEST(Backup, TheReasonNamesTheBackup) {
    ScratchDir dir;
    auto m = modelWithADie(dir);
    const std::string target = dir.path("a.lib");
    writeBytes(target, kOld);
    fs::create_directory(target + ".bak");
    // putDie writes straight into the store, past the editor's commands; this click is a real edit
    // for modified() to report.
    m->BtnNewLevClick();
    const FileResult result = m->BtnSaveClick(target);
    ASSERT_FALSE(result.ok);
    EXPECT_NE(result.error.find(target + ".bak"), std::string::npos) << result.error;
    EXPECT_TRUE(m->modified());  // the levels are still unsaved

    // The first save finds no b.sms and so needs no backup. Once the file exists, the directory
    // placed at its backup name blocks the second save.
    ASSERT_EQ(m->BtnSaveSmsClick(dir.path("b.sms"), dir.path("kubbo.ori")), SmsResult::Saved);
    fs::create_directory(dir.path("b.sms.bak"));
    EXPECT_EQ(m->BtnSaveSmsClick(dir.path("b.sms"), dir.path("kubbo.ori")), SmsResult::Failed);
    // The red line shows the same general message for this failure as for a missing original;
    // smsFailureReason carries the detail.
    EXPECT_EQ(m->errorText(), msg::kNoOriginal);
    EXPECT_NE(m->smsFailureReason().find("b.sms.bak"), std::string::npos);
}

TEST(Play, TheImageIsWhatSaveSmsWritesWithTheDrawnLevelFirst) {
    ScratchDir dir;
    auto m = modelWithADie(dir);
    const std::string original = dir.path("kubbo.ori");
    m->BtnNewLevClick();
    putDie(*m, 2, 'S', 3, 10, 10);
    // List items count from 0, so item 1 is level 2, which BtnDrawClick then makes the drawn
    // level.
    m->setSelectedItem(1);
    m->BtnDrawClick();
    m->setSelectedItem(0);  // the list points elsewhere; the drawn level 2 still goes first

    ASSERT_EQ(m->writePlayImage(dir.path("play.sms"), original), SmsResult::Saved);
    // With item 0 selected this image starts at level 1, and the next one starts at level 2. The
    // levels hold different dice, so the starting level shows in the bytes.
    ASSERT_EQ(m->BtnSaveSmsClick(dir.path("first1.sms"), original), SmsResult::Saved);
    m->setSelectedItem(1);
    ASSERT_EQ(m->BtnSaveSmsClick(dir.path("first2.sms"), original), SmsResult::Saved);
    EXPECT_EQ(readBytes(dir.path("play.sms")), readBytes(dir.path("first2.sms")));
    EXPECT_NE(readBytes(dir.path("play.sms")), readBytes(dir.path("first1.sms")));

    // A scratch image keeps no backup, and without the game image the red line says why.
    ASSERT_EQ(m->writePlayImage(dir.path("play.sms"), original), SmsResult::Saved);
    EXPECT_FALSE(fs::exists(dir.path("play.sms.bak")));
    EXPECT_EQ(m->writePlayImage(dir.path("p2.sms"), dir.path("missing.ori")), SmsResult::Failed);
    EXPECT_EQ(m->errorText(), msg::kNoOriginal);
    EXPECT_FALSE(fs::exists(dir.path("p2.sms")));
}

}  // namespace
}  // namespace kubbo::test
