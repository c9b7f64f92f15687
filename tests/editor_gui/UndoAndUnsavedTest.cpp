// Undo and redo in the window, the question before unsaved levels are thrown away, the window
// with the Edit menu, and Play in Quarvo with a stand-in for Quarvo.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <csignal>

#include "FormFixture.h"
#include "editor/app/EditorWindow.h"
#include "editor/app/LevelGrid.h"
#include "editor/app/UpDown.h"
#include "editor/core/EditorModel.h"

namespace kubbo::test {
namespace {

constexpr int idx(int col, int row) {
    return row * 32 + col;
}
const QString kQuestion = QStringLiteral("Save changes to the levels?");
const QString kTitle = QStringLiteral("The Kubbo Editor");

class UndoAndUnsaved : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        QDir::setCurrent(previousDir);
        FormFixture::TearDown();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void key(int keyCode, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(form.get(), static_cast<Qt::Key>(keyCode), modifiers);
    }
    CellLook look(int col, int row) const { return form->Panel1->look(idx(col, row)); }
    void drawWall(int col, int row) {
        click(form->Wall);
        clickCell(col, row);
    }

    QTemporaryDir dir;
    QString previousDir;
};

TEST_F(UndoAndUnsaved, KeysUndoAndRedoAPlacedWallAndTheMenuNamesIt) {
    EXPECT_FALSE(form->ActUndo->isEnabled());
    EXPECT_EQ(form->windowTitle(), kTitle);
    drawWall(3, 4);
    ASSERT_EQ(look(3, 4), CellLook::Red);
    EXPECT_EQ(form->ActUndo->text(), QStringLiteral("&Undo Place Wall"));
    EXPECT_EQ(form->windowTitle(), kTitle + " *");

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(look(3, 4), CellLook::White);
    EXPECT_EQ(form->ActRedo->text(), QStringLiteral("&Redo Place Wall"));
    EXPECT_FALSE(form->ActUndo->isEnabled());
    EXPECT_EQ(form->windowTitle(), kTitle);

    // The keys work wherever the focus is, the read-only number fields included.
    form->EdtEnumb->setFocus();
    QTest::keyClick(form->EdtEnumb, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(look(3, 4), CellLook::Red);
    form->Levels->setFocus();
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(look(3, 4), CellLook::Red);
}

TEST_F(UndoAndUnsaved, ADragIsOneCommand) {
    click(form->Wall);
    QTest::mousePress(form->Panel1, Qt::LeftButton, {}, LevelGrid::cellRect(idx(3, 4)).center());
    for (int col = 4; col <= 6; ++col)
        QTest::mouseMove(form->Panel1, LevelGrid::cellRect(idx(col, 4)).center());
    QTest::mouseRelease(form->Panel1, Qt::LeftButton, {}, LevelGrid::cellRect(idx(6, 4)).center());
    for (int col = 3; col <= 6; ++col) ASSERT_EQ(look(col, 4), CellLook::Red) << col;

    form->ActUndo->trigger();
    for (int col = 3; col <= 6; ++col) EXPECT_EQ(look(col, 4), CellLook::White) << col;
    EXPECT_FALSE(form->ActUndo->isEnabled());
}

TEST_F(UndoAndUnsaved, LoadAsksFirstAndCancelKeepsTheLevels) {
    drawWall(3, 4);
    saveAnswers = {SaveAnswer::Cancel};
    click(form->BtnLoad);
    EXPECT_EQ(questions, QStringList{kQuestion});
    EXPECT_TRUE(dialogs->asked.isEmpty());  // not even the file was asked for
    EXPECT_EQ(look(3, 4), CellLook::Red);
    EXPECT_TRUE(form->ActUndo->isEnabled());

    // Save first: the library is written, then loaded, and the window is clean again.
    dialogs->answers = {path("a.lib"), path("a.lib")};
    saveAnswers = {SaveAnswer::Save};
    click(form->Denden);
    clickCell(20, 20);  // only levels with dice are saved
    click(form->BtnLoad);
    EXPECT_EQ(dialogs->asked, (QStringList{"SaveDialog1", "OpenDialog1"}));
    EXPECT_TRUE(QFile::exists(path("a.lib")));
    EXPECT_EQ(look(3, 4), CellLook::Red);
    EXPECT_EQ(form->windowTitle(), kTitle);
    EXPECT_FALSE(form->ActUndo->isEnabled());  // a load starts the history anew

    // Nothing unsaved: no question.
    questions.clear();
    dialogs->answers = {path("a.lib")};
    click(form->BtnLoad);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(UndoAndUnsaved, ACancelledSaveDialogThrowsNothingAway) {
    drawWall(3, 4);
    saveAnswers = {SaveAnswer::Save};
    dialogs->answers = {QString()};  // the save dialog is cancelled
    click(form->BtnExit);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(look(3, 4), CellLook::Red);
    EXPECT_EQ(dialogs->asked, QStringList{"SaveDialog1"});
}

TEST_F(UndoAndUnsaved, WallsOnALevelWithoutDiceKeepTheMarkAfterASave) {
    drawWall(3, 4);
    dialogs->answers = {path("a.lib")};
    click(form->BtnSave);
    EXPECT_TRUE(QFile::exists(path("a.lib")));
    EXPECT_EQ(form->PnlError->text(), QStringLiteral("1 level was not saved: it has no dice."));
    EXPECT_EQ(form->windowTitle(), kTitle + " *");
    saveAnswers = {SaveAnswer::Cancel};
    click(form->BtnExit);
    EXPECT_EQ(questions, QStringList{kQuestion});
    EXPECT_TRUE(form->isVisible());
}

TEST_F(UndoAndUnsaved, TheWindowHasTheEditMenuAndAsksBeforeClosing) {
    EditorWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TForm1* f = window.form();
    EXPECT_FALSE(f->isWindow());
    EXPECT_EQ(f->size(), QSize(801, 567));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    auto* edit = window.findChild<QMenu*>(QStringLiteral("MenuEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->actions(), (QList<QAction*>{f->ActUndo, f->ActRedo}));
    auto* play = window.findChild<QToolButton*>(QStringLiteral("BtnPlay"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text(), QStringLiteral("Play in Quarvo"));

    f->Wall->click();
    f->CellClick(idx(5, 5));
    EXPECT_EQ(window.windowTitle(), kTitle + " *");
    EXPECT_EQ(f->ActUndo->text(), QStringLiteral("&Undo Place Wall"));

    saveAnswers = {SaveAnswer::Cancel, SaveAnswer::Discard};
    f->BtnExit->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(f->model().cellState(idx(5, 5)), CellState::Wall);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(questions, (QStringList{kQuestion, kQuestion}));
}

class PlayInQuarvo : public UndoAndUnsaved {
  protected:
    void SetUp() override {
        UndoAndUnsaved::SetUp();
        previousPath = qgetenv("PATH");
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
        // The stand-in's own tools stay reachable; a Quarvo elsewhere on the machine does not.
        qputenv("PATH", QFile::encodeName(path("bin")) + ":/usr/bin:/bin");
    }
    void TearDown() override {
        qputenv("PATH", previousPath);
        UndoAndUnsaved::TearDown();
    }
    // The stand-in copies the image it is given (its last argument) before Quarvo could, counts
    // its starts, records its arguments and its process number, and stays running as Quarvo does.
    void installStandIn() {
        QFile script(path("bin/Quarvo"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\n"
            "bin=$(dirname \"$0\")\n"
            "for last; do :; done\n"
            "cp \"$last\" \"$bin/given.sms\"\n"
            "echo started >> \"$bin/starts\"\n"
            "echo $$ > \"$bin/pid\"\n"
            "printf '%s\\n' \"$@\" > \"$bin/args.tmp\"\n"
            "mv \"$bin/args.tmp\" \"$bin/args\"\n"
            "exec sleep 60\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void writeOriginal() {
        QFile original(path("kubbo.ori"));
        ASSERT_TRUE(original.open(QIODevice::WriteOnly));
        QByteArray bytes(0x8000, 0);
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        original.write(bytes);
    }
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QByteArray previousPath;
};

TEST_F(PlayInQuarvo, F5GivesQuarvoTheImageSaveSmsWrites) {
    installStandIn();
    writeOriginal();
    click(form->Denden);
    clickCell(2, 3);
    click(form->BtnNewLev);
    key(Qt::Key_F5, Qt::NoModifier);
    const QString args = path("bin/args");
    for (int waited = 0; waited < 10000 && !QFile::exists(args); waited += 20) QTest::qWait(20);
    ASSERT_TRUE(QFile::exists(args));
    const QList<QByteArray> given = read(args).trimmed().split('\n');
    ASSERT_EQ(given.size(), 3);
    EXPECT_EQ(given[0], "--go");
    EXPECT_EQ(given[1], "--follow");
    const QString image = QFile::decodeName(given[2]);
    EXPECT_TRUE(QFile::exists(image));  // kept while kubboedit runs
    EXPECT_TRUE(boxes.empty());

    dialogs->answers = {path("saved.sms")};
    click(form->BtnSaveSms);
    const QByteArray saved = read(path("saved.sms"));
    ASSERT_EQ(saved.size(), 49152);
    EXPECT_EQ(read(path("bin/given.sms")), saved);

    // Play again while that Quarvo runs: no second Quarvo, the image it follows holds the new
    // levels.
    click(form->Swab);
    clickCell(20, 3);
    key(Qt::Key_F5, Qt::NoModifier);
    dialogs->answers = {path("saved2.sms")};
    click(form->BtnSaveSms);
    const QByteArray saved2 = read(path("saved2.sms"));
    ASSERT_EQ(saved2.size(), 49152);
    EXPECT_NE(saved2, saved);
    EXPECT_EQ(read(image), saved2);
    QTest::qWait(100);
    EXPECT_EQ(read(path("bin/starts")), "started\n");

    // The scratch image and the Quarvo playing it go when kubboedit ends.
    const pid_t quarvo = static_cast<pid_t>(read(path("bin/pid")).trimmed().toInt());
    ASSERT_GT(quarvo, 0);
    form.reset();
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_NE(::kill(quarvo, 0), 0);
}

TEST_F(PlayInQuarvo, WithoutTheGameImageOrQuarvoItSaysWhy) {
    installStandIn();
    click(form->Denden);
    clickCell(2, 3);
    form->ActPlay->trigger();
    EXPECT_EQ(message(), QString::fromLatin1(msg::kNoOriginal));
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(path("bin/args")));

    writeOriginal();
    QFile::remove(path("bin/Quarvo"));
    form->ActPlay->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("PATH"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QCoreApplication::applicationDirPath()))
        << boxes[0].toStdString();
}

}  // namespace
}  // namespace kubbo::test
