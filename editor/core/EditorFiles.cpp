// EditorModel: loading and saving the level library and writing the cartridge image.
#include <cerrno>

#include "editor/core/CartridgeImage.h"
#include "editor/core/EditorModel.h"
#include "editor/core/FileBackup.h"
#include "editor/core/FileIo.h"
#include "editor/core/LibraryReader.h"

namespace kubbo {

void EditorModel::ClearAllLevels() {
    levelCount_ = 0;
    selected_ = -1;
    for (int k = 1; k <= kLevelSlots; ++k) wipeLevel(store_->map(k), store_->dice(k));
}

Bytes EditorModel::WriteLibLevel(int level) const {
    return encodeLevelRecord(store_->map(level), store_->dice(level));
}

Bytes EditorModel::libraryBytes(const std::vector<int>& order) const {
    Bytes out;
    for (int level : order)
        if (store_->dice(level).Count >= 1) {
            const Bytes record = WriteLibLevel(level);
            out.insert(out.end(), record.begin(), record.end());
        }
    return out;
}

namespace {

// A library of 100 levels is well under 100 KB; the bound keeps an endless device from being read
// forever.
constexpr std::size_t kMaxLibraryBytes = 16u << 20;

}  // namespace

FileResult EditorModel::BtnLoadClick(const std::string& path) {
    error_.clear();
    // The whole file is read before anything is cleared, so a failing read leaves the store as it
    // was.
    std::vector<std::uint8_t> bytes;
    FileResult result;
    if (!readFileBytes(path, bytes, result.error, kMaxLibraryBytes + 1)) {
        result.ok = false;
        return result;
    }
    if (bytes.size() > kMaxLibraryBytes) {
        result.ok = false;
        result.error = "Cannot read \"" + path + "\": the file is too large for a level library";
        return result;
    }
    loadLibraryBytes(bytes);
    return result;
}

void EditorModel::loadLibraryBytes(std::span<const std::uint8_t> file) {
    endStroke();
    ClearAllLevels();
    levelCount_ = parseLibrary(file, *store_);
    curLevel_ = 1;
    setSelectedItem(0);
    DrawLevel();
    // The loaded levels are a new start: nothing before them can be undone.
    history_.clear();
}

int EditorModel::levelsLeftOut() const {
    int count = 0;
    for (int k = 1; k <= levelCount_; ++k) {
        if (store_->dice(k).Count >= 1) continue;
        const TMap& map = store_->map(k);
        for (int i = 0; i < kCellCount; ++i) {
            if (map.at(i) != kCodeEmpty && map.at(i) != kCodeReserved) {
                ++count;
                break;
            }
        }
    }
    return count;
}

FileResult EditorModel::BtnSaveClick(const std::string& path) {
    error_.clear();
    setProgress(true, 0);
    const std::vector<int> order = shuffledOrder(randLevLib_ && levelCount_ > 1);
    FileResult result;
    result.ok =
        keepBackup(path, result.error) && replaceFile(path, libraryBytes(order), result.error);
    if (result.ok) history_.markClean();
    setProgress(false, 0);
    // The file holds only levels with dice: say what it left behind, so walls drawn on a level
    // without dice are not taken for saved.
    if (const int left = levelsLeftOut(); result.ok && left > 0) {
        error_ = left == 1 ? "1 level was not saved: it has no dice."
                           : std::to_string(left) + " levels were not saved: they have no dice.";
    }
    return result;
}

SmsResult EditorModel::BtnSaveSmsClick(const std::string& path, const std::string& originalPath) {
    return writeSms(path, originalPath, false, true);
}

SmsResult EditorModel::writePlayImage(const std::string& path, const std::string& originalPath) {
    return writeSms(path, originalPath, true, false);
}

SmsResult EditorModel::writeSms(const std::string& path, const std::string& originalPath,
                                bool drawnFirst, bool keepOld) {
    error_.clear();
    smsReason_.clear();
    SmsResult result = SmsResult::Failed;
    std::vector<std::uint8_t> original;
    std::string reason;
    int readError = 0;
    if (!readFileBytes(originalPath, original, reason, kOriginalSize, &readError)) {
        // A missing game image is what the message line already says.
        if (readError != ENOENT) smsReason_ = reason;
    } else if (original.size() < kOriginalSize) {
        smsReason_ = "Cannot use \"" + originalPath + "\": it holds " +
                     std::to_string(original.size()) + " bytes, " + std::to_string(kOriginalSize) +
                     " expected";
    } else {
        int start = drawnFirst ? curLevel_ : selected_ < 0 ? 1 : selectedLevel();
        setProgress(true, 0);
        std::vector<int> order;
        if (levRandSms_ && levelCount_ != 1) {
            order = shuffledOrder(true);
            start = 1;
        } else {
            order = shuffledOrder(false);
            setProgress(true, 50);
        }
        const CartridgeImage built =
            buildCartridgeImage(original, *store_, order, start, diceRandSms_, *random_);
        if (built.result == ImageResult::NoLevelWithDice) {
            error_ = msg::kNoDice;
            result = SmsResult::NoLevelWithDice;
        } else if (built.result == ImageResult::TooLarge) {
            error_ = msg::kTooLarge;
            result = SmsResult::TooLarge;
        } else if (keepOld && !keepBackup(path, reason)) {
            smsReason_ = reason;
        } else if (replaceFile(path, built.image, reason)) {
            result = SmsResult::Saved;
        } else {
            smsReason_ = reason;
        }
    }
    // The users know this one sentence for every failure; the reason, when there is one more to
    // say, is kept beside it.
    if (result == SmsResult::Failed) error_ = msg::kNoOriginal;
    setProgress(true, 100);
    setProgress(false, 0);
    return result;
}

}  // namespace kubbo
