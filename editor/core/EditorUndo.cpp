// EditorModel: recording the level commands, and undo and redo.
#include <utility>

#include "editor/core/EditorModel.h"

namespace kubbo {

// Taken at both ends of a command, so undo and redo restore the list, the selection and the
// memorized level along with the grids.
EditorPosition EditorModel::position() const {
    return {levelCount_, selected_, curLevel_, {copyBuffer_, pasteEnabled_, exchangeEnabled_}};
}

void EditorModel::moveTo(const EditorPosition& to, bool withMemorized) {
    levelCount_ = to.levelCount;
    selected_ = to.selected;
    curLevel_ = to.curLevel;
    // A command that left the memorized level alone does not undo a later Memorize level.
    if (withMemorized) {
        copyBuffer_ = to.memorized.buffer;
        pasteEnabled_ = to.memorized.pasteEnabled;
        exchangeEnabled_ = to.memorized.exchangeEnabled;
    }
}

void EditorModel::beginCommand(std::string name) {
    // Only the outermost bracket takes the snapshot and the name. In a stroke the depth is 1, each
    // click raises it to 2 and back, and endStroke brings it to 0.
    if (commandDepth_++ > 0) return;
    if (!storeAtStart_) storeAtStart_ = std::make_unique<LevelStore>();
    *storeAtStart_ = *store_;
    commandStart_ = position();
    commandName_ = std::move(name);
}

void EditorModel::endCommand() {
    if (--commandDepth_ > 0) return;
    EditCommand command;
    // Every slot is compared, not just the drawn one, because Paste and Exchange can write to
    // levels other than CurLevel.
    for (int level = 1; level <= kLevelSlots; ++level) {
        const TMap& before = storeAtStart_->map(level);
        const TDiceList& beforeDice = storeAtStart_->dice(level);
        if (before == store_->map(level) && beforeDice == store_->dice(level)) continue;
        command.levels.push_back(
            {level, before, store_->map(level), beforeDice, store_->dice(level)});
    }
    // Refusals, and commands such as drawing a level without random dice, change no level.
    if (command.levels.empty() && levelCount_ == commandStart_.levelCount) return;
    // A changed level count is enough to get here, so a new level is recorded even when its slot
    // was already blank and the list of changes is empty.
    command.name = std::move(commandName_);
    command.before = commandStart_;
    command.after = position();
    history_.push(std::move(command));
}

std::string EditorModel::cellCommandName() const {
    switch (mode_) {
        case DrawMode::Empty:
            return "Erase";
        case DrawMode::Wall:
            return "Place Wall";
        case DrawMode::Block:
            return "Place Block";
        case DrawMode::Enemy:
            return std::string("Place ") + enemyInfo(enemy_).caption;
    }
    return "Edit";
}

void EditorModel::beginStroke() {
    if (strokeOpen_) return;
    strokeOpen_ = true;
    // The name comes from the mode at the start of the stroke; the clicks inside do not replace
    // it.
    beginCommand(cellCommandName());
}

void EditorModel::endStroke() {
    if (!strokeOpen_) return;
    strokeOpen_ = false;
    endCommand();
}

bool EditorModel::undo() {
    // An open stroke is closed first, so its clicks become a command that this call can take back.
    // Left open, its later comparison would mix in the levels restored here.
    endStroke();
    const EditCommand* command = history_.stepBack();
    if (!command) return false;
    for (const LevelChange& change : command->levels) {
        store_->map(change.level) = change.beforeMap;
        store_->dice(change.level) = change.beforeDice;
    }
    // Exchange, for example, disables both buttons, so its two memorized states differ and undoing
    // it enables them again.
    moveTo(command->before, command->before.memorized != command->after.memorized);
    error_.clear();
    // Must follow moveTo, since it paints whichever level curLevel_ now names.
    DrawLevel();
    return true;
}

bool EditorModel::redo() {
    endStroke();
    const EditCommand* command = history_.stepForward();
    if (!command) return false;
    for (const LevelChange& change : command->levels) {
        store_->map(change.level) = change.afterMap;
        store_->dice(change.level) = change.afterDice;
    }
    // The memorized state is put back under the same test as in undo, so both directions treat a
    // command alike.
    moveTo(command->after, command->before.memorized != command->after.memorized);
    error_.clear();
    DrawLevel();
    return true;
}

}  // namespace kubbo
