// EditHistory: the undo and redo list of level commands, and where the last save or load stands.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "editor/core/LevelStore.h"

namespace kubbo {

// The memorized level and the two buttons that use it.
struct MemorizedLevel {
    TCopyBuffer buffer;
    bool pasteEnabled = false;
    bool exchangeEnabled = false;
    bool operator==(const MemorizedLevel&) const = default;
};

// What a command puts back besides the levels: the list, its selection, the drawn level and the
// memorized level.
struct EditorPosition {
    int levelCount = 1;
    int selected = 0;
    int curLevel = 1;
    MemorizedLevel memorized;
    bool operator==(const EditorPosition&) const = default;
};

// One level slot as a command found it and left it.
struct LevelChange {
    int level = 1;
    TMap beforeMap, afterMap;
    TDiceList beforeDice, afterDice;
};

struct EditCommand {
    std::string name;  // what the menu says after "Undo" or "Redo"
    EditorPosition before, after;
    // Only the slots the command changed, so a long history of cell clicks stays small.
    std::vector<LevelChange> levels;
};

// Commands in the order they were done; those after the cursor are the ones that can be redone.
class EditHistory {
  public:
    // Drops what could be redone, then appends the command as the last one done.
    void push(EditCommand command);
    // The command to revert (the cursor moves back past it), or nullptr when none is left.
    const EditCommand* stepBack();
    // The command to do again (the cursor moves past it), or nullptr.
    const EditCommand* stepForward();
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < commands_.size(); }
    const std::string& undoName() const;  // empty when nothing can be undone
    const std::string& redoName() const;
    void clear();

    // The levels now are those of the last library saved or loaded.
    void markClean() { clean_ = done_; }
    bool isClean() const { return clean_ == done_; }

  private:
    // A clean point beyond a dropped redo can never be reached again.
    static constexpr std::size_t kUnreachable = static_cast<std::size_t>(-1);

    std::vector<EditCommand> commands_;
    std::size_t done_ = 0;
    std::size_t clean_ = 0;
};

}  // namespace kubbo
