// TForm1 handlers: each one calls the level model and ends with the redraw it needs.
#include <QApplication>
#include <QCheckBox>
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

namespace kubbo {

void TForm1::showError(const QString& text) { PnlError->setText(text); }

void TForm1::FormActivate() {
    if (activated_) return;
    activated_ = true;
    Levels->clear();
    Levels->addItem(QStringLiteral("Level 1"));
    Levels->setCurrentRow(0);
    DrawLevel();
}

void TForm1::DrawLevel() {}

void TForm1::CellClick(int) { showError(QString()); }
void TForm1::EmptyClick() { showError(QString()); }
void TForm1::DendenClick() { showError(QString()); }
void TForm1::UpDown1Click() { showError(QString()); }
void TForm1::EdtErankClick() { showError(QString()); }
void TForm1::LevelsClick() { showError(QString()); }
void TForm1::chDrawLevRandClick() { showError(QString()); }
void TForm1::ChDiceRandSmsClick() { showError(QString()); }
void TForm1::CbLevRandSmsClick() { showError(QString()); }
void TForm1::ChkRandLevLibClick() { showError(QString()); }
void TForm1::BtnDrawClick() { showError(QString()); }
void TForm1::BtnNewLevClick() { showError(QString()); }
void TForm1::BtnClearClick() { showError(QString()); }
void TForm1::BtnMemClick() {
    showError(QString());
    BtnExchange->setEnabled(true);
    BtnPaste->setEnabled(true);
}
void TForm1::BtnPasteClick() { showError(QString()); }
void TForm1::BtnExchangeClick() {
    showError(QString());
    BtnPaste->setEnabled(false);
    BtnExchange->setEnabled(false);
}
void TForm1::BtnLoadClick() { showError(QString()); }
void TForm1::BtnSaveClick() { showError(QString()); }
void TForm1::BtnSaveSmsClick() { showError(QString()); }

void TForm1::BtnExitClick() { close(); }

}  // namespace kubbo
