// EditHistory: the cursor over the list of commands and the clean point.
#include "editor/core/EditHistory.h"

#include <utility>

namespace kubbo {

namespace {
const std::string kNoName;
}

void EditHistory::push(EditCommand command) {
    if (clean_ != kUnreachable && clean_ > done_) clean_ = kUnreachable;
    commands_.resize(done_);
    commands_.push_back(std::move(command));
    ++done_;
}

const EditCommand* EditHistory::stepBack() {
    if (!canUndo()) return nullptr;
    return &commands_[--done_];
}

const EditCommand* EditHistory::stepForward() {
    if (!canRedo()) return nullptr;
    return &commands_[done_++];
}

const std::string& EditHistory::undoName() const {
    return canUndo() ? commands_[done_ - 1].name : kNoName;
}

const std::string& EditHistory::redoName() const {
    return canRedo() ? commands_[done_].name : kNoName;
}

void EditHistory::clear() {
    commands_.clear();
    done_ = 0;
    clean_ = 0;
}

}  // namespace kubbo
