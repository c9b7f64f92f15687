// TForm1 handlers: each one hands the user's input to the level model, runs the model's handler of
// the same name and then shows the model's state again.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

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
        case CellState::Empty:
            return CellLook::White;
        case CellState::Wall:
            return CellLook::Red;
        case CellState::Block:
            return CellLook::Green;
        case CellState::Die:
            return CellLook::Blue;
        case CellState::Reserved:
            return CellLook::Black;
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
            case DrawMode::Empty:
                selectedMode = Empty;
                break;
            case DrawMode::Wall:
                selectedMode = Wall;
                break;
            case DrawMode::Block:
                selectedMode = Block;
                break;
            case DrawMode::Enemy:
                selectedMode = enemyButtons_[static_cast<int>(model_->enemyKind())];
        }
        selectedMode->setChecked(true);
    }
    UpDown1->setPosition(model_->enumb());
    UpDown2->setPosition(model_->erank());
    chDrawLevRand->setChecked(model_->drawLevRand());
    ChDiceRandSms->setChecked(model_->diceRandSms());
    CbLevRandSms->setChecked(model_->levRandSms());
    ChkRandLevLib->setChecked(model_->randLevLib());
    showHistory();
}

void TForm1::showHistory() {
    auto name = [](const char* verb, const std::string& command) {
        QString text = QString::fromLatin1(verb);
        if (!command.empty()) text += QLatin1Char(' ') + QString::fromStdString(command);
        return text;
    };
    ActUndo->setEnabled(model_->canUndo());
    ActUndo->setText(name("&Undo", model_->undoName()));
    ActRedo->setEnabled(model_->canRedo());
    ActRedo->setText(name("&Redo", model_->redoName()));
    setWindowTitle(model_->modified() ? QStringLiteral("The Kubbo Editor *")
                                      : QStringLiteral("The Kubbo Editor"));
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
    if (!maySaveChanges()) return;
    const QString path = askFile(kOpenDialog1);
    if (path.isEmpty()) return;
    openLibrary(path);
}

void TForm1::openLibrary(const QString& path) {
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

void TForm1::BtnExitClick() {
    // The form may sit inside the window with the menu; closing that ends the program.
    window()->close();
}

bool TForm1::maySaveChanges() {
    if (!model_->modified()) return true;
    switch (askToSave(this, QStringLiteral("Save changes to the levels?"))) {
        case SaveAnswer::Discard:
            return true;
        case SaveAnswer::Cancel:
            return false;
        case SaveAnswer::Save:
            break;
    }
    BtnSaveClick();
    // A cancelled dialog or a failed save leaves the levels unsaved, so nothing is thrown away.
    return !model_->modified();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Inside the window with the menu, that window asks before it closes.
    if (isWindow() && !maySaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::EditUndo() {
    model_->undo();
    DrawLevel();
}

void TForm1::EditRedo() {
    model_->redo();
    DrawLevel();
}

QString TForm1::findQuarvo() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quarvo"));
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable()) return beside;
    return QStandardPaths::findExecutable(QStringLiteral("Quarvo"));
}

void TForm1::PlayClick() {
    pushSelection();
    const QString quarvo = findQuarvo();
    if (quarvo.isEmpty()) {
        showMessage(this,
                    QStringLiteral("Quarvo was not found, neither beside kubboedit (%1) nor "
                                   "on the PATH.")
                        .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
        return;
    }
    if (!playDir_)
        playDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/kubboedit-play-XXXXXX"));
    if (!playDir_->isValid()) {
        showMessage(this, QStringLiteral("Cannot make a folder for the image to play: %1")
                              .arg(playDir_->errorString()));
        playDir_.reset();
        return;
    }
    // One image: the Quarvo started for it follows it, so a second Play shows the new levels in
    // the same window instead of starting another Quarvo.
    const QString image = playDir_->filePath(QStringLiteral("levels.sms"));
    const SmsResult result = model_->writePlayImage(QFile::encodeName(image).toStdString());
    showState();
    if (result != SmsResult::Saved) {
        if (const std::string& reason = model_->smsFailureReason(); !reason.empty())
            showMessage(this, QString::fromStdString(model_->errorText() + "\n" + reason));
        return;
    }
    if (quarvo_ && quarvo_->state() != QProcess::NotRunning) return;  // it reloads by itself
    if (!quarvo_) quarvo_ = new QProcess(this);
    // Quarvo's own messages still reach the terminal kubboedit was started from.
    quarvo_->setProcessChannelMode(QProcess::ForwardedChannels);
    quarvo_->start(quarvo, {QStringLiteral("--go"), QStringLiteral("--follow"), image});
    if (!quarvo_->waitForStarted(5000))
        showMessage(this, QStringLiteral("Cannot start %1.").arg(quarvo));
}

}  // namespace kubbo
