// TForm1: builds the main window's controls at their fixed places and connects their handlers.
#include "editor/app/TForm1.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QProcess>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "editor/app/FileDialogs.h"
#include "editor/app/LevelGrid.h"
#include "editor/app/UpDown.h"
#include "editor/core/EditorModel.h"

namespace kubbo {

namespace {

QFont sansSerif(int points, bool bold) {
    QFont font(QStringLiteral("Sans Serif"), points, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

template <class W>
W* place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QFrame* panel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* frame = place(new QFrame(parent), name, left, top, width, height);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    return frame;
}

// Buttons, radio buttons and check boxes share one bold face.
template <class W>
W* control(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
           int height) {
    auto* widget =
        place(new W(QString::fromLatin1(caption), parent), name, left, top, width, height);
    widget->setFont(sansSerif(8, true));
    return widget;
}

QLabel* boldLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(sansSerif(8, true));
    label->adjustSize();
    label->move(left, top);
    return label;
}

NumberEdit* numberEdit(QWidget* parent, const char* name, int left, int top) {
    auto* edit = place(new NumberEdit(parent), name, left, top, 15, 21);
    edit->setAlignment(Qt::AlignCenter);
    edit->setTextMargins(0, 0, 0, 0);
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, Qt::blue);
    colours.setColor(QPalette::Text, Qt::white);
    edit->setPalette(colours);
    edit->setText(QStringLiteral("1"));
    return edit;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<EditorModel>()),
      dialogs_(std::make_unique<QtFileDialogs>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("The Kubbo Editor"));
    // A single border with system menu and minimize button only; the size never changes.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(801, 567);
    setFont(sansSerif(8, false));
    buildControls();
    buildActions();
    connectHandlers();
    model_->setProgressObserver([this] { showProgress(); });
    showState();
}

TForm1::~TForm1() {
    // The Quarvo that plays our scratch image goes with it: the image is removed right after.
    if (quarvo_ && quarvo_->state() != QProcess::NotRunning) {
        quarvo_->terminate();
        if (!quarvo_->waitForFinished(2000)) {
            quarvo_->kill();
            quarvo_->waitForFinished(1000);
        }
    }
}

void TForm1::setFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

void TForm1::buildControls() {
    Panel1 = place(new LevelGrid(this), "Panel1", 0, 0, 801, 420);
    Panel2 = panel(this, "Panel2", 0, 420, 801, 147);

    PnlError = place(new QLabel(Panel2), "PnlError", 4, 122, 795, 23);
    PnlError->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PnlError->setAlignment(Qt::AlignCenter);
    QFont errorFont = sansSerif(8, true);
    errorFont.setPixelSize(16);
    PnlError->setFont(errorFont);
    QPalette errorColours = PnlError->palette();
    errorColours.setColor(QPalette::WindowText, Qt::red);
    PnlError->setPalette(errorColours);

    Progress = place(new QProgressBar(PnlError), "Progress", 4, 6, 789, 16);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->hide();

    Panel3 = panel(Panel2, "Panel3", 272, 4, 255, 21);
    Empty = control<QRadioButton>(Panel3, "Empty", "Empty", 5, 1, 65, 19);
    Wall = control<QRadioButton>(Panel3, "Wall", "Wall", 95, 1, 73, 19);
    Block = control<QRadioButton>(Panel3, "Block", "Block", 184, 1, 69, 19);

    Panel4 = panel(Panel2, "Panel4", 272, 25, 255, 97);
    EdtEnumb = numberEdit(Panel4, "EdtEnumb", 4, 2);
    UpDown1 = place(new UpDown(1, 6, Panel4), "UpDown1", 19, 2, 15, 21);
    UpDown1->setBuddy(EdtEnumb);
    Label1 = boldLabel(Panel4, "Label1", "E-numb", 41, 6);
    EdtErank = numberEdit(Panel4, "EdtErank", 130, 2);
    UpDown2 = place(new UpDown(1, 6, Panel4), "UpDown2", 145, 2, 15, 21);
    UpDown2->setBuddy(EdtErank);
    Label2 = boldLabel(Panel4, "Label2", "E-rank", 166, 6);
    Denden = control<QRadioButton>(Panel4, "Denden", "Denden", 4, 23, 100, 19);
    Croc = control<QRadioButton>(Panel4, "Croc", "Croc", 4, 41, 100, 19);
    Glove = control<QRadioButton>(Panel4, "Glove", "Glove", 4, 59, 100, 19);
    Swab = control<QRadioButton>(Panel4, "Swab", "Swab", 4, 77, 100, 19);
    Jumper = control<QRadioButton>(Panel4, "Jumper", "Jumper", 130, 23, 100, 19);
    Musti = control<QRadioButton>(Panel4, "Musti", "Musti", 130, 41, 100, 19);
    Hopper = control<QRadioButton>(Panel4, "Hopper", "Hopper", 130, 59, 100, 19);
    Beetle = control<QRadioButton>(Panel4, "Beetle", "Beetle", 130, 77, 100, 19);

    // One exclusive group over both panels: picking any of the eleven modes drops the others.
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->setExclusive(true);
    for (QRadioButton* mode :
         {Empty, Wall, Block, Denden, Croc, Glove, Swab, Jumper, Musti, Hopper, Beetle}) {
        mode->setAutoExclusive(false);
        modeGroup_->addButton(mode);
    }
    Empty->setChecked(true);
    enemyButtons_ = {Denden, Croc, Glove, Swab, Jumper, Musti, Hopper, Beetle};

    Panel5 = panel(Panel2, "Panel5", 527, 4, 272, 118);
    chDrawLevRand =
        control<QCheckBox>(Panel5, "chDrawLevRand", "Draw level with random dices", 8, 7, 250, 17);
    ChDiceRandSms =
        control<QCheckBox>(Panel5, "ChDiceRandSms", "Save dices randomly in sms", 8, 25, 250, 17);
    CbLevRandSms =
        control<QCheckBox>(Panel5, "CbLevRandSms", "Save levels randomly in sms", 8, 43, 250, 17);
    ChkRandLevLib =
        control<QCheckBox>(Panel5, "ChkRandLevLib", "Save levels randomly in lib", 8, 61, 250, 17);
    BtnLoad = control<QPushButton>(Panel5, "BtnLoad", "Load library", 4, 80, 130, 17);
    BtnSaveSms = control<QPushButton>(Panel5, "BtnSaveSms", "Save sms", 135, 80, 130, 17);
    BtnSave = control<QPushButton>(Panel5, "BtnSave", "Save library", 4, 98, 130, 17);
    BtnExit = control<QPushButton>(Panel5, "BtnExit", "Exit editer", 135, 98, 130, 17);

    Panel6 = panel(Panel2, "Panel6", 4, 4, 268, 118);
    Levels = place(new QListWidget(Panel6), "Levels", 4, 4, 127, 109);
    Levels->setFont(sansSerif(8, true));
    Levels->setUniformItemSizes(true);
    Levels->setSelectionMode(QAbstractItemView::SingleSelection);
    BtnDraw = control<QPushButton>(Panel6, "BtnDraw", "Draw selected level", 133, 6, 130, 17);
    BtnNewLev = control<QPushButton>(Panel6, "BtnNewLev", "New level", 133, 24, 130, 17);
    BtnClear = control<QPushButton>(Panel6, "BtnClear", "Clear level", 133, 42, 130, 17);
    BtnPaste = control<QPushButton>(Panel6, "BtnPaste", "Paste level", 133, 60, 130, 17);
    BtnMem = control<QPushButton>(Panel6, "BtnMem", "Memorize level", 133, 78, 130, 17);
    BtnExchange = control<QPushButton>(Panel6, "BtnExchange", "Exchange level", 133, 96, 130, 17);
    BtnPaste->setEnabled(false);
    BtnExchange->setEnabled(false);
}

void TForm1::buildActions() {
    auto action = [this](const char* name, const char* text, QList<QKeySequence> keys) {
        auto* act = new QAction(QString::fromLatin1(text), this);
        act->setObjectName(QString::fromLatin1(name));
        act->setShortcuts(keys);
        addAction(act);
        return act;
    };
    ActUndo = action("ActUndo", "&Undo", {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    ActRedo = action(
        "ActRedo", "&Redo",
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    ActPlay = action("ActPlay", "Play in Quarvo", {QKeySequence(Qt::Key_F5)});
    ActPlay->setToolTip(QStringLiteral("Play the levels in Quarvo, the drawn level first (F5)"));
}

void TForm1::connectHandlers() {
    connect(Panel1, &LevelGrid::cellClicked, this, &TForm1::CellClick);
    connect(Panel1, &LevelGrid::strokeStarted, this, [this] { model_->beginStroke(); });
    connect(Panel1, &LevelGrid::strokeEnded, this, [this] {
        model_->endStroke();
        showHistory();
    });
    connect(ActUndo, &QAction::triggered, this, &TForm1::EditUndo);
    connect(ActRedo, &QAction::triggered, this, &TForm1::EditRedo);
    connect(ActPlay, &QAction::triggered, this, &TForm1::PlayClick);
    for (QRadioButton* mode : {Empty, Wall, Block})
        connect(mode, &QRadioButton::clicked, this, &TForm1::EmptyClick);
    for (QRadioButton* enemy : {Denden, Croc, Glove, Swab, Jumper, Musti, Hopper, Beetle})
        connect(enemy, &QRadioButton::clicked, this, &TForm1::DendenClick);
    connect(UpDown1, &UpDown::clicked, this, &TForm1::UpDown1Click);
    connect(UpDown2, &UpDown::clicked, this, &TForm1::UpDown1Click);
    connect(EdtEnumb, &NumberEdit::clicked, this, &TForm1::EdtErankClick);
    connect(EdtErank, &NumberEdit::clicked, this, &TForm1::EdtErankClick);
    connect(Levels, &QListWidget::clicked, this, &TForm1::LevelsClick);
    // Keyboard moves in the list change the selection too; the model hears of every change.
    connect(Levels, &QListWidget::itemSelectionChanged, this, &TForm1::pushSelection);
    connect(chDrawLevRand, &QCheckBox::clicked, this, &TForm1::chDrawLevRandClick);
    connect(ChDiceRandSms, &QCheckBox::clicked, this, &TForm1::ChDiceRandSmsClick);
    connect(CbLevRandSms, &QCheckBox::clicked, this, &TForm1::CbLevRandSmsClick);
    connect(ChkRandLevLib, &QCheckBox::clicked, this, &TForm1::ChkRandLevLibClick);
    connect(BtnDraw, &QPushButton::clicked, this, &TForm1::BtnDrawClick);
    connect(BtnNewLev, &QPushButton::clicked, this, &TForm1::BtnNewLevClick);
    connect(BtnClear, &QPushButton::clicked, this, &TForm1::BtnClearClick);
    connect(BtnPaste, &QPushButton::clicked, this, &TForm1::BtnPasteClick);
    connect(BtnMem, &QPushButton::clicked, this, &TForm1::BtnMemClick);
    connect(BtnExchange, &QPushButton::clicked, this, &TForm1::BtnExchangeClick);
    connect(BtnLoad, &QPushButton::clicked, this, &TForm1::BtnLoadClick);
    connect(BtnSave, &QPushButton::clicked, this, &TForm1::BtnSaveClick);
    connect(BtnSaveSms, &QPushButton::clicked, this, &TForm1::BtnSaveSmsClick);
    connect(BtnExit, &QPushButton::clicked, this, &TForm1::BtnExitClick);
}

bool TForm1::event(QEvent* event) {
    // The store and grid come up on the first showing, so they are there before any click.
    if (!activated_ && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate))
        FormActivate();
    return QWidget::event(event);
}

}  // namespace kubbo
