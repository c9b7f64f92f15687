// EditorModel: the level editor's whole state and every handler of its window, without a toolkit.
//
// How the window drives it:
// - Own one EditorModel for the program's life. The constructor builds the store as start-up
//   does (list "Level 1" selected, level 1 drawn); call FormActivate() on the first activation.
// - Each control's handler calls the method of the same name, then refreshes what it shows from
//   the readable state: cells() (896 states and captions, index row * 32 + col), errorText()
//   for PnlError, levelItems()/selectedItem() for Levels, pasteEnabled()/exchangeEnabled(),
//   drawMode(), enemyKind(), enumb()/erank() and the four option getters.
// - Radio buttons: EmptyClick(DrawMode::Empty|Wall|Block), DendenClick(EnemyKind). Up-downs:
//   setEnumb()/setErank() (kept within 1 ... 6), then UpDown1Click(). Check boxes: the setter,
//   then the Click handler. List: setSelectedItem(item or -1), then LevelsClick().
// - Files: after the dialog (a cancelled dialog calls nothing) pass the chosen path.
//   BtnLoadClick and BtnSaveClick return a FileResult; when !ok show its error text in a message
//   box (nothing changed). BtnSaveSmsClick reports through errorText() like the refusals do; when
//   the game image could not be read or is too short, or the output not written,
//   smsFailureReason() adds why.
// - Progress: the observer set with setProgressObserver() is called whenever progressVisible()
//   or progressPosition() change during a save, so the window can repaint its bar meanwhile.
// - Undo: every handler that changes the levels records one command (nothing is recorded when
//   it changed none); undo()/redo() put back the levels and the position they were in. A drag
//   over the grid goes between beginStroke() and endStroke() so its clicks are one command.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "editor/core/EditHistory.h"
#include "editor/core/LevelPainter.h"
#include "editor/core/LevelRecord.h"
#include "editor/core/LevelStore.h"
#include "editor/core/RandomSource.h"

namespace kubbo {

// The texts shown in PnlError, exactly as the users know them.
namespace msg {
inline constexpr const char* kReserved =
    "This is the starting position of Kubbo. This place is reserved.";
inline constexpr const char* kWallRightOfDie =
    "Cannot place wall directly next to die, at the right side.";
inline constexpr const char* kWallOnDie = "Cannot place wall on die. Delete die first.";
inline constexpr const char* kBlockError = "Error placing block.";
inline constexpr const char* kBlockRightOfDie =
    "Cannot place block directly next to die, at the right side.";
inline constexpr const char* kDieError = "Error placing die.";
inline constexpr const char* kMaxDice = "Max 6 dices on the field!";
inline constexpr const char* kTilesets =
    "Cannot add die due to limits of tilesets. Try another enemy type.";
inline constexpr const char* kSelectDraw = "Select the level you want to draw.";
inline constexpr const char* kMaxLevels = "Maximum number of levels reached.";
inline constexpr const char* kSelectPaste = "Select the level you want to paste to.";
inline constexpr const char* kSelectExchange = "Select the level you want to exchange with.";
inline constexpr const char* kNoDice = "At least one level with dices is needed! Sms not saved!";
inline constexpr const char* kTooLarge = "Could not save sms due to too large levels!";
inline constexpr const char* kNoOriginal = "Kubbo.ori not found. Could not create sms file!";
}  // namespace msg

enum class DrawMode { Empty, Wall, Block, Enemy };

struct FileResult {
    bool ok = true;
    std::string error;  // one line naming the file and the system's reason
};

enum class SmsResult { Saved, NoLevelWithDice, TooLarge, Failed };

class EditorModel {
  public:
    // random: the source of the shuffle draws; null means the clock-seeded one the program uses.
    explicit EditorModel(std::unique_ptr<RandomSource> random = nullptr);
    ~EditorModel();
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    void FormActivate();

    // --- grid editing (acts on CurLevel) ---
    void CellClick(int index);
    void EmptyClick(DrawMode mode);  // Empty, Wall or Block
    void DendenClick(EnemyKind kind);
    void UpDown1Click();
    void EdtErankClick();
    void setEnumb(int value);
    void setErank(int value);
    int enumb() const { return enumb_; }
    int erank() const { return erank_; }
    DrawMode drawMode() const { return mode_; }
    EnemyKind enemyKind() const { return enemy_; }  // meaningful in DrawMode::Enemy
    void DrawLevel();

    // Operations CellClick uses, open so they can be checked one by one.
    bool CanPlaceBlock(int i) const;
    bool BlockAllowed(int col, int row) const;
    bool WallAllowed(int col, int row) const;
    int FindBlockTop(int i) const;
    void RemoveBlock(int top);
    bool CanPlaceDie(int i) const;
    void AddDie(int col, int row);  // the die's top-left cell
    int MakeDieSlot(int rank);
    int FindDieAt(int col, int row) const;
    void DeleteDie(int k);
    bool TilesetsAllow(char letter) const;
    int CountTilesets(char letter) const;
    bool HasEnemy(char letter) const;

    // --- level list ---
    int levelCount() const { return levelCount_; }
    std::vector<std::string> levelItems() const;
    int selectedItem() const { return selected_; }  // -1: nothing selected
    void setSelectedItem(int item);
    void LevelsClick();
    void BtnDrawClick();
    void BtnNewLevClick();
    void BtnClearClick();
    void BtnMemClick();
    void BtnPasteClick();     // does nothing while the button is disabled
    void BtnExchangeClick();  // does nothing while the button is disabled
    bool pasteEnabled() const { return pasteEnabled_; }
    bool exchangeEnabled() const { return exchangeEnabled_; }

    // --- options ---
    void setDrawLevRand(bool on) { drawLevRand_ = on; }
    void setDiceRandSms(bool on) { diceRandSms_ = on; }
    void setLevRandSms(bool on) { levRandSms_ = on; }
    void setRandLevLib(bool on) { randLevLib_ = on; }
    bool drawLevRand() const { return drawLevRand_; }
    bool diceRandSms() const { return diceRandSms_; }
    bool levRandSms() const { return levRandSms_; }
    bool randLevLib() const { return randLevLib_; }
    void chDrawLevRandClick();
    void ChDiceRandSmsClick();
    void CbLevRandSmsClick();
    void ChkRandLevLibClick();

    // --- files ---
    FileResult BtnLoadClick(const std::string& path);
    FileResult BtnSaveClick(const std::string& path);
    SmsResult BtnSaveSmsClick(const std::string& path,
                              const std::string& originalPath = "kubbo.ori");
    void ClearAllLevels();
    // What Load library does once the file's bytes are in memory.
    void loadLibraryBytes(std::span<const std::uint8_t> file);
    // The library bytes Save library writes (order: LevelOrder after the optional shuffle).
    Bytes libraryBytes(const std::vector<int>& order) const;
    Bytes WriteLibLevel(int level) const;

    // --- undo and redo ---
    void beginStroke();  // the cell clicks until endStroke() are one command
    void endStroke();
    bool undo();  // false when there was nothing to undo
    bool redo();
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    const std::string& undoName() const { return history_.undoName(); }
    const std::string& redoName() const { return history_.redoName(); }
    // The levels differ from those of the last library saved or loaded, or hold drawn levels
    // that a save leaves out of the library for having no dice (so closing still asks).
    bool modified() const { return !history_.isClean() || levelsLeftOut() > 0; }
    // Levels with something drawn on them but no die: a library save leaves them out.
    int levelsLeftOut() const;

    // Writes the cartridge image Save sms would write, with the drawn level first, to a file to
    // play; it is a scratch file, so no backup is kept. Reports like BtnSaveSmsClick.
    SmsResult writePlayImage(const std::string& path,
                             const std::string& originalPath = "kubbo.ori");

    // --- readable state ---
    const std::string& errorText() const { return error_; }
    // Why the last Save sms could not read the game image or write its output ("Cannot write
    // FILE: Permission denied"); empty when it saved, was refused, or the game image is missing
    // or short, where the message line says all there is.
    const std::string& smsFailureReason() const { return smsReason_; }
    bool progressVisible() const { return progressVisible_; }
    int progressPosition() const { return progressPosition_; }
    void setProgressObserver(std::function<void()> observer) {
        progressObserver_ = std::move(observer);
    }
    int CurLevel() const { return curLevel_; }
    const LevelPicture& cells() const { return picture_; }
    CellState cellState(int index) const { return picture_[index].state; }
    const std::string& cellCaption(int index) const { return picture_[index].caption; }
    LevelStore& store() { return *store_; }
    const LevelStore& store() const { return *store_; }
    const TCopyBuffer& copyBuffer() const { return copyBuffer_; }

  private:
    TMap& curMap() { return store_->map(curLevel_); }
    const TMap& curMap() const { return store_->map(curLevel_); }
    TDiceList& curDice() { return store_->dice(curLevel_); }
    const TDiceList& curDice() const { return store_->dice(curLevel_); }
    int selectedLevel() const { return selected_ < 0 ? 0 : selected_ + 1; }
    bool cellIs(int index, CellState state) const { return picture_[index].state == state; }
    bool wouldContain(char letter, char adding) const {
        return adding == letter || HasEnemy(letter);
    }
    void setProgress(bool visible, int position);
    std::vector<int> shuffledOrder(bool shuffle);
    SmsResult writeSms(const std::string& path, const std::string& originalPath, bool drawnFirst,
                       bool keepOld);

    // Brackets a handler; the outermost bracket compares the levels and records a command.
    class CommandScope {
      public:
        CommandScope(EditorModel& model, std::string name) : model_(model) {
            model_.beginCommand(std::move(name));
        }
        ~CommandScope() { model_.endCommand(); }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

      private:
        EditorModel& model_;
    };
    void beginCommand(std::string name);
    void endCommand();
    std::string cellCommandName() const;
    EditorPosition position() const;
    void moveTo(const EditorPosition& position, bool withMemorized);

    std::unique_ptr<RandomSource> random_;
    std::unique_ptr<LevelStore> store_;
    TCopyBuffer copyBuffer_;
    LevelPicture picture_;
    int curLevel_ = 1;
    int levelCount_ = 1;
    int selected_ = 0;
    DrawMode mode_ = DrawMode::Empty;
    EnemyKind enemy_ = EnemyKind::Denden;
    int enumb_ = 1;
    int erank_ = 1;
    bool pasteEnabled_ = false;
    bool exchangeEnabled_ = false;
    bool drawLevRand_ = false, diceRandSms_ = false, levRandSms_ = false, randLevLib_ = false;
    bool activated_ = false;
    std::string error_;
    std::string smsReason_;
    bool progressVisible_ = false;
    int progressPosition_ = 0;
    std::function<void()> progressObserver_;

    EditHistory history_;
    int commandDepth_ = 0;
    bool strokeOpen_ = false;
    std::string commandName_;
    EditorPosition commandStart_;
    std::unique_ptr<LevelStore> storeAtStart_;  // kept for reuse: one copy per command, no alloc
};

}  // namespace kubbo
