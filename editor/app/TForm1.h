// TForm1: the editor's main window; its controls, and handlers that call the level model.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QButtonGroup;
class QProcess;
class QTemporaryDir;
class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kubbo {

class EditorModel;
class FileDialogs;
class LevelGrid;
struct FileDialogSettings;
class NumberEdit;
class UpDown;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Tests put their own dialogs here; the window owns them.
    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
    // The level model behind the window, for reading what the controls do not show.
    const EditorModel& model() const { return *model_; }
    // When the levels are unsaved, asks whether to save them first; false when the user cancels
    // (or the save did not happen), and nothing may then be thrown away.
    bool maySaveChanges();
    // Loads the library named on the command line, as Load library does once its file is chosen.
    void openLibrary(const QString& path);

    // Edit > Undo (Ctrl+Z), Edit > Redo (Ctrl+Y, Ctrl+Shift+Z) and Play in Quarvo (F5); the
    // window's menu shows them, and their shortcuts work on the form alone as well.
    QAction* ActUndo;
    QAction* ActRedo;
    QAction* ActPlay;

    // The controls, named as the user-facing design names them (each is also its objectName).
    LevelGrid* Panel1;
    QFrame* Panel2;
    QLabel* PnlError;
    QProgressBar* Progress;
    QFrame* Panel3;
    QRadioButton* Empty;
    QRadioButton* Wall;
    QRadioButton* Block;
    QFrame* Panel4;
    NumberEdit* EdtEnumb;
    UpDown* UpDown1;
    QLabel* Label1;
    NumberEdit* EdtErank;
    UpDown* UpDown2;
    QLabel* Label2;
    QRadioButton* Denden;
    QRadioButton* Croc;
    QRadioButton* Glove;
    QRadioButton* Swab;
    QRadioButton* Jumper;
    QRadioButton* Musti;
    QRadioButton* Hopper;
    QRadioButton* Beetle;
    QFrame* Panel5;
    QCheckBox* chDrawLevRand;
    QCheckBox* ChDiceRandSms;
    QCheckBox* CbLevRandSms;
    QCheckBox* ChkRandLevLib;
    QPushButton* BtnLoad;
    QPushButton* BtnSaveSms;
    QPushButton* BtnSave;
    QPushButton* BtnExit;
    QFrame* Panel6;
    QListWidget* Levels;
    QPushButton* BtnDraw;
    QPushButton* BtnNewLev;
    QPushButton* BtnClear;
    QPushButton* BtnPaste;
    QPushButton* BtnMem;
    QPushButton* BtnExchange;

  public slots:
    void FormActivate();
    void CellClick(int index);
    void EmptyClick();
    void DendenClick();
    void UpDown1Click();
    void EdtErankClick();
    void LevelsClick();
    void chDrawLevRandClick();
    void ChDiceRandSmsClick();
    void CbLevRandSmsClick();
    void ChkRandLevLibClick();
    void BtnDrawClick();
    void BtnNewLevClick();
    void BtnClearClick();
    void BtnMemClick();
    void BtnPasteClick();
    void BtnExchangeClick();
    void BtnLoadClick();
    void BtnSaveClick();
    void BtnSaveSmsClick();
    void BtnExitClick();
    void EditUndo();
    void EditRedo();
    void PlayClick();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void connectHandlers();
    // Shows the model's current level on the grid, then everything else (showState).
    void DrawLevel();
    // Message line, progress, level list, button states, mode, die settings and options.
    void showState();
    void showProgress();
    // Tells the model which list item the user has selected.
    void pushSelection();
    QString askFile(const FileDialogSettings& settings);
    void buildActions();
    // Undo and Redo texts and states, and the title's mark of unsaved levels.
    void showHistory();
    // Where Play finds Quarvo: beside this program, else on the PATH; empty when not found.
    static QString findQuarvo();

    std::unique_ptr<EditorModel> model_;
    QButtonGroup* modeGroup_;
    std::array<QRadioButton*, 8> enemyButtons_;  // in the order of the model's enemy kinds
    std::unique_ptr<FileDialogs> dialogs_;
    bool activated_ = false;
    std::unique_ptr<QTemporaryDir> playDir_;  // the image given to Quarvo, removed at exit
    // The Quarvo that Play started: while it runs, Play rewrites its image and it reloads it;
    // it ends with kubboedit.
    QProcess* quarvo_ = nullptr;
};

}  // namespace kubbo
