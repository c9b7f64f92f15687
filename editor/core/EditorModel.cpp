// EditorModel: start-up, the level list commands, the options and the progress state.
#include "editor/core/EditorModel.h"

#include <algorithm>
#include <utility>

namespace kubbo {

EditorModel::EditorModel(std::unique_ptr<RandomSource> random)
    : random_(random ? std::move(random) : std::make_unique<SeededRandom>(clockSeed())),
      store_(std::make_unique<LevelStore>()) {
    // The store starts empty; the first redraw marks level 1's start area.
    DrawLevel();
}

EditorModel::~EditorModel() = default;

void EditorModel::FormActivate() {
    if (activated_) return;
    activated_ = true;
    DrawLevel();
}

std::vector<std::string> EditorModel::levelItems() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(levelCount_));
    for (int j = 0; j < levelCount_; ++j) items.push_back("Level " + std::to_string(j + 1));
    return items;
}

void EditorModel::setSelectedItem(int item) {
    selected_ = (item >= 0 && item < levelCount_) ? item : -1;
}

void EditorModel::LevelsClick() {
    error_.clear();
}
void EditorModel::chDrawLevRandClick() {
    error_.clear();
}
void EditorModel::ChDiceRandSmsClick() {
    error_.clear();
}
void EditorModel::CbLevRandSmsClick() {
    error_.clear();
}
void EditorModel::ChkRandLevLibClick() {
    error_.clear();
}

void EditorModel::BtnDrawClick() {
    error_.clear();
    if (selected_ < 0) {
        error_ = msg::kSelectDraw;
        return;
    }
    // Drawing alone changes no level; only the random dice make this a command to undo.
    const CommandScope command(*this, "Random Dice");
    curLevel_ = selectedLevel();
    TDiceList& dice = curDice();
    if (drawLevRand_ && dice.Count > 1) {
        // The dice stay where they are; their kind, E-numb and rank trade places.
        for (int i = 0; i < 999; ++i) {
            const int k = 1 + random_->draw(std::min(dice.Count, kMaxDice) - 1);
            TDice& a = dice.slot(k);
            TDice& b = dice.slot(k + 1);
            std::swap(a.Rank, b.Rank);
            std::swap(a.Numb, b.Numb);
            std::swap(a.Enemy, b.Enemy);
        }
    }
    DrawLevel();
}

void EditorModel::BtnNewLevClick() {
    error_.clear();
    if (levelCount_ >= kLevelSlots) {
        error_ = msg::kMaxLevels;
        return;
    }
    const CommandScope command(*this, "New Level");
    ++levelCount_;
    // After loading an empty library the drawn level is level 1 while the list is empty; the
    // new item then takes what the user has drawn instead of wiping it.
    if (levelCount_ != curLevel_) clearLevel(store_->map(levelCount_), store_->dice(levelCount_));
}

void EditorModel::BtnClearClick() {
    error_.clear();
    const CommandScope command(*this, "Clear Level");
    clearLevel(curMap(), curDice());
    DrawLevel();
}

void EditorModel::BtnMemClick() {
    error_.clear();
    exchangeEnabled_ = true;
    pasteEnabled_ = true;
    copyBuffer_.Level = curLevel_;
    copyLevel(curMap(), curDice(), copyBuffer_.Map, copyBuffer_.Dices);
}

void EditorModel::BtnPasteClick() {
    if (!pasteEnabled_) return;
    error_.clear();
    if (selected_ < 0) {
        error_ = msg::kSelectPaste;
        return;
    }
    const CommandScope command(*this, "Paste Level");
    const int target = selectedLevel();
    copyLevel(copyBuffer_.Map, copyBuffer_.Dices, store_->map(target), store_->dice(target));
    DrawLevel();
}

void EditorModel::BtnExchangeClick() {
    if (!exchangeEnabled_) return;
    error_.clear();
    if (selected_ < 0) {
        error_ = msg::kSelectExchange;
        return;
    }
    const CommandScope command(*this, "Exchange Level");
    const int target = selectedLevel();
    const int source = copyBuffer_.Level;
    if (source != target)
        copyLevel(store_->map(target), store_->dice(target), store_->map(source),
                  store_->dice(source));
    copyLevel(copyBuffer_.Map, copyBuffer_.Dices, store_->map(target), store_->dice(target));
    pasteEnabled_ = false;
    exchangeEnabled_ = false;
    DrawLevel();
}

void EditorModel::setProgress(bool visible, int position) {
    progressVisible_ = visible;
    progressPosition_ = std::clamp(position, 0, 100);
    if (progressObserver_) progressObserver_();
}

std::vector<int> EditorModel::shuffledOrder(bool shuffle) {
    std::vector<int> order(static_cast<std::size_t>(levelCount_));
    for (int k = 0; k < levelCount_; ++k) order[static_cast<std::size_t>(k)] = k + 1;
    if (shuffle)
        shuffleLevelOrder(order, *random_, [this] { setProgress(true, progressPosition_ + 5); });
    return order;
}

}  // namespace kubbo
