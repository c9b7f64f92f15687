// TForm1 handlers: each one hands the user's input to the level model, runs the model's handler of
// the same name and then shows the model's state again.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "editor/app/FileDialogs.h"
#include "editor/app/LevelGrid.h"
#include "editor/app/MessageBox.h"
#include "editor/app/TForm1.h"
#include "editor/app/UpDown.h"
#include "editor/core/EditorModel.h"

namespace kubbo {

namespace {

CellLook lookOf(CellState state) {
    switch (state) {
        case CellState::Empty: return CellLook::White;
        case CellState::Wall: return CellLook::Red;
        case CellState::Block: return CellLook::Green;
        case CellState::Die: return CellLook::Blue;
        case CellState::Reserved: return CellLook::Black;
    }
    return CellLook::White;
}

}  // namespace

void TForm1::FormActivate() {
    if (activated_) return;
    activated_ = true;
    model_->FormActivate();
    DrawLevel();
}

void TForm1::DrawLevel() {
    const LevelPicture& picture = model_->cells();
    std::array<CellLook, kCellCount> looks;
    std::array<QString, kCellCount> captions;
    for (int i = 0; i < kCellCount; ++i) {
        looks[i] = lookOf(picture[i].state);
        captions[i] = QString::fromStdString(picture[i].caption);
    }
    Panel1->setCells(looks, captions);
    showState();
}

void TForm1::showState() {
    PnlError->setText(QString::fromStdString(model_->errorText()));
    showProgress();

    // The list follows the model's levels; items are only added or dropped at the end.
    const std::vector<std::string> items = model_->levelItems();
    const int wanted = static_cast<int>(items.size());
    {
        const QSignalBlocker quiet(Levels);
        while (Levels->count() > wanted) delete Levels->takeItem(Levels->count() - 1);
        for (int j = 0; j < wanted; ++j) {
            const QString caption = QString::fromStdString(items[static_cast<std::size_t>(j)]);
            if (j < Levels->count()) {
                Levels->item(j)->setText(caption);
            } else {
                auto* item = new QListWidgetItem(caption, Levels);
                item->setSizeHint(QSize(0, 13));
            }
        }
        const int selected = model_->selectedItem();
        if (selected >= 0 && selected < Levels->count()) {
            Levels->setCurrentRow(selected);
        } else {
            Levels->clearSelection();
        }
    }

    BtnPaste->setEnabled(model_->pasteEnabled());
    BtnExchange->setEnabled(model_->exchangeEnabled());

    {
        // setChecked runs no click handler, so mirroring the mode cannot loop back.
        QRadioButton* selectedMode = Empty;
        switch (model_->drawMode()) {
            case DrawMode::Empty: selectedMode = Empty; break;
            case DrawMode::Wall: selectedMode = Wall; break;
            case DrawMode::Block: selectedMode = Block; break;
            case DrawMode::Enemy: selectedMode = enemyButtons_[static_cast<int>(model_->enemyKind())];
        }
        selectedMode->setChecked(true);
    }
    UpDown1->setPosition(model_->enumb());
    UpDown2->setPosition(model_->erank());
    chDrawLevRand->setChecked(model_->drawLevRand());
    ChDiceRandSms->setChecked(model_->diceRandSms());
    CbLevRandSms->setChecked(model_->levRandSms());
    ChkRandLevLib->setChecked(model_->randLevLib());
}

void TForm1::showProgress() {
    Progress->setValue(model_->progressPosition());
    Progress->setVisible(model_->progressVisible());
    // Commands run to completion without returning to the event loop, so paint the bar now.
    if (Progress->isVisible()) Progress->repaint();
}

void TForm1::pushSelection() {
    const QList<QListWidgetItem*> selected = Levels->selectedItems();
    model_->setSelectedItem(selected.isEmpty() ? -1 : Levels->row(selected.first()));
}

void TForm1::CellClick(int index) {
    model_->CellClick(index);
    DrawLevel();
}

void TForm1::EmptyClick() {
    DrawMode mode = DrawMode::Empty;
    if (Wall->isChecked()) mode = DrawMode::Wall;
    if (Block->isChecked()) mode = DrawMode::Block;
    model_->EmptyClick(mode);
    showState();
}

void TForm1::DendenClick() {
    for (int k = 0; k < kEnemyKinds; ++k)
        if (enemyButtons_[k]->isChecked()) model_->DendenClick(static_cast<EnemyKind>(k));
    showState();
}

void TForm1::UpDown1Click() {
    model_->setEnumb(UpDown1->position());
    model_->setErank(UpDown2->position());
    model_->UpDown1Click();
    showState();
}

void TForm1::EdtErankClick() {
    model_->EdtErankClick();
    showState();
}

void TForm1::LevelsClick() {
    pushSelection();
    model_->LevelsClick();
    showState();
}

void TForm1::chDrawLevRandClick() {
    model_->setDrawLevRand(chDrawLevRand->isChecked());
    model_->chDrawLevRandClick();
    showState();
}

void TForm1::ChDiceRandSmsClick() {
    model_->setDiceRandSms(ChDiceRandSms->isChecked());
    model_->ChDiceRandSmsClick();
    showState();
}

void TForm1::CbLevRandSmsClick() {
    model_->setLevRandSms(CbLevRandSms->isChecked());
    model_->CbLevRandSmsClick();
    showState();
}

void TForm1::ChkRandLevLibClick() {
    model_->setRandLevLib(ChkRandLevLib->isChecked());
    model_->ChkRandLevLibClick();
    showState();
}

void TForm1::BtnDrawClick() {
    pushSelection();
    model_->BtnDrawClick();
    DrawLevel();
}

void TForm1::BtnNewLevClick() {
    model_->BtnNewLevClick();
    DrawLevel();
}

void TForm1::BtnClearClick() {
    model_->BtnClearClick();
    DrawLevel();
}

void TForm1::BtnMemClick() {
    model_->BtnMemClick();
    showState();
}

void TForm1::BtnPasteClick() {
    pushSelection();
    model_->BtnPasteClick();
    DrawLevel();
}

void TForm1::BtnExchangeClick() {
    pushSelection();
    model_->BtnExchangeClick();
    DrawLevel();
}

QString TForm1::askFile(const FileDialogSettings& settings) {
    const QString path = dialogs_->choose(this, settings);
    // Asking always clears the message line, even when the user then cancels.
    if (path.isEmpty()) PnlError->clear();
    return path;
}

void TForm1::BtnLoadClick() {
    const QString path = askFile(kOpenDialog1);
    if (path.isEmpty()) return;
    const FileResult result = model_->BtnLoadClick(QFile::encodeName(path).toStdString());
    DrawLevel();
    if (!result.ok) showMessage(this, QString::fromStdString(result.error));
}

void TForm1::BtnSaveClick() {
    const QString path = askFile(kSaveDialog1);
    if (path.isEmpty()) return;
    const FileResult result = model_->BtnSaveClick(QFile::encodeName(path).toStdString());
    showState();
    if (!result.ok) showMessage(this, QString::fromStdString(result.error));
}

void TForm1::BtnSaveSmsClick() {
    pushSelection();
    const QString path = askFile(kSaveDialog2);
    if (path.isEmpty()) return;
    model_->BtnSaveSmsClick(QFile::encodeName(path).toStdString());
    showState();
    // The message line holds the one sentence users know; the box adds what really went wrong.
    if (const std::string& reason = model_->smsFailureReason(); !reason.empty())
        showMessage(this, QString::fromStdString(model_->errorText() + "\n" + reason));
}

void TForm1::BtnExitClick() { close(); }

}  // namespace kubbo
