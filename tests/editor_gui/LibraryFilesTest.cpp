// Load library, Save library and Save sms through the dialog seam, with the files checked on disk.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "FormFixture.h"
#include "editor/app/LevelGrid.h"
#include "editor/core/EditorModel.h"

namespace kubbo::test {
namespace {

constexpr int idx(int col, int row) {
    return row * 32 + col;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

// One Denden with E-numb 1 at column 0, row 0 on an empty map.
const QByteArray kDendenRecord = bytes(
    {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x07, 0x00, 0x01, 0x11, 0x00, 0x00, 0x01, 0x00});

// Walls at cells 40-42, a block top at cell 100, a Croc (E-numb 2) at column 10, row 20.
const QByteArray kWallBlockCrocRecord =
    bytes({40, 0x83, 57, 0xC1, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 33, 0x00,  //
           0x01, 0x22, 0x8A, 0x02, 0x02, 0x00});

class LibraryFiles : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override {
        QDir::setCurrent(previousDir);
        FormFixture::TearDown();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static void write(const QString& file, const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A made-up 32 KB stand-in for the game image: no two neighbouring bytes alike.
    void writeOriginal(int size = 0x8000) {
        QByteArray original(size, 0);
        for (int i = 0; i < size; ++i) original[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        write(path("kubbo.ori"), original);
    }
    void placeDenden(int col, int row) {
        click(form->Denden);
        clickCell(col, row);
        ASSERT_TRUE(message().isEmpty()) << message().toStdString();
    }
    void answer(const QString& file) { dialogs->answers.push_back(file); }

    QTemporaryDir dir;
    QString previousDir;
};

TEST_F(LibraryFiles, SaveWritesTheRecordsOfLevelsWithDice) {
    placeDenden(0, 0);
    click(form->BtnNewLev);  // no dice: not written
    answer(path("out.lib"));
    click(form->BtnSave);
    EXPECT_EQ(dialogs->asked, QStringList{"SaveDialog1"});
    EXPECT_EQ(read(path("out.lib")), kDendenRecord);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(form->Progress->isVisible());
    EXPECT_EQ(form->Levels->count(), 2);
}

TEST_F(LibraryFiles, LoadReplacesTheLevelsAndDrawsLevelOne) {
    click(form->Wall);
    clickCell(20, 20);
    write(path("in.lib"), kDendenRecord + kWallBlockCrocRecord);
    answer(path("in.lib"));
    click(form->BtnLoad);
    EXPECT_EQ(dialogs->asked, QStringList{"OpenDialog1"});
    EXPECT_TRUE(boxes.empty());
    // 33 bytes, then 94 zero bytes filling the 127-byte block: 31 empty levels from the triples and
    // one from the last byte.
    ASSERT_EQ(form->Levels->count(), 2 + 32);
    EXPECT_EQ(form->Levels->item(33)->text(), QStringLiteral("Level 34"));
    EXPECT_TRUE(form->Levels->item(0)->isSelected());

    EXPECT_EQ(form->Panel1->look(idx(20, 20)), CellLook::White);  // the old level 1 is gone
    EXPECT_EQ(form->Panel1->look(idx(2, 2)), CellLook::Blue);
    EXPECT_EQ(form->Panel1->caption(idx(1, 0)), QStringLiteral("D"));
    EXPECT_EQ(form->Panel1->look(idx(15, 12)), CellLook::Black);

    QTest::mouseClick(form->Levels->viewport(), Qt::LeftButton, {},
                      form->Levels->visualItemRect(form->Levels->item(1)).center());
    click(form->BtnDraw);
    for (int col : {8, 9, 10}) EXPECT_EQ(form->Panel1->look(idx(col, 1)), CellLook::Red);
    for (int row : {3, 4, 5}) EXPECT_EQ(form->Panel1->look(idx(4, row)), CellLook::Green);
    EXPECT_EQ(form->Panel1->caption(idx(11, 20)), QStringLiteral("C"));
    EXPECT_EQ(form->Panel1->caption(idx(12, 20)), QStringLiteral("2"));
    EXPECT_EQ(form->Panel1->caption(idx(12, 21)), QStringLiteral("1"));
}

TEST_F(LibraryFiles, ALibraryNamedOnTheCommandLineOpensWithoutADialog) {
    write(path("in.lib"), kDendenRecord + kWallBlockCrocRecord);
    form->openLibrary(path("in.lib"));
    EXPECT_TRUE(dialogs->asked.isEmpty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Levels->count(), 2 + 32);
    EXPECT_EQ(form->Panel1->caption(idx(1, 0)), QStringLiteral("D"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("The Kubbo Editor"));

    form->openLibrary(path("missing.lib"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("missing.lib"))) << boxes[0].toStdString();
    EXPECT_EQ(form->Levels->count(), 2 + 32);  // a file that cannot be read changes nothing
}

TEST_F(LibraryFiles, SavedLibraryLoadsBackIntoTheSamePicture) {
    click(form->Wall);
    for (int row = 5; row <= 9; ++row) clickCell(6, row);
    click(form->Block);
    clickCell(12, 26);
    placeDenden(20, 10);
    std::array<CellLook, kCellCount> saved;
    for (int i = 0; i < kCellCount; ++i) saved[i] = form->Panel1->look(i);
    answer(path("round.lib"));
    click(form->BtnSave);

    click(form->BtnClear);
    answer(path("round.lib"));
    click(form->BtnLoad);
    for (int i = 0; i < kCellCount; ++i) ASSERT_EQ(form->Panel1->look(i), saved[i]) << i;
}

TEST_F(LibraryFiles, AnEmptyFileLeavesAnEmptyListThatCommandsStillHandle) {
    writeOriginal();
    write(path("empty.lib"), QByteArray());
    answer(path("empty.lib"));
    click(form->BtnLoad);
    EXPECT_EQ(form->Levels->count(), 0);
    EXPECT_EQ(form->Panel1->look(idx(15, 12)), CellLook::Black);
    click(form->BtnDraw);
    EXPECT_EQ(message(), QStringLiteral("Select the level you want to draw."));
    answer(path("none.sms"));
    click(form->BtnSaveSms);
    EXPECT_EQ(message(), QStringLiteral("At least one level with dices is needed! Sms not saved!"));
    EXPECT_FALSE(QFile::exists(path("none.sms")));
    click(form->BtnNewLev);
    ASSERT_EQ(form->Levels->count(), 1);
    EXPECT_EQ(form->Levels->item(0)->text(), QStringLiteral("Level 1"));
    EXPECT_TRUE(form->Levels->selectedItems().isEmpty());
}

TEST_F(LibraryFiles, NewLevelAfterAnEmptyLibraryKeepsTheDrawing) {
    write(path("empty.lib"), QByteArray());
    answer(path("empty.lib"));
    click(form->BtnLoad);
    ASSERT_EQ(form->Levels->count(), 0);
    click(form->Wall);
    clickCell(3, 3);
    click(form->BtnNewLev);
    ASSERT_EQ(form->Levels->count(), 1);
    EXPECT_EQ(form->Panel1->look(idx(3, 3)), CellLook::Red);
    EXPECT_EQ(form->model().store().map(1).Cells[3][3], 100);
    const QRect item = form->Levels->visualItemRect(form->Levels->item(0));
    QTest::mouseClick(form->Levels->viewport(), Qt::LeftButton, {}, item.center());
    click(form->BtnDraw);
    EXPECT_EQ(form->Panel1->look(idx(3, 3)), CellLook::Red);
}

TEST_F(LibraryFiles, SaveSmsThatCannotWriteAddsTheReasonToTheSentence) {
    writeOriginal();
    placeDenden(0, 0);
    const QString target = path("no-such-dir/game.sms");
    answer(target);
    click(form->BtnSaveSms);
    const QString sentence = QStringLiteral("Kubbo.ori not found. Could not create sms file!");
    EXPECT_EQ(message(), sentence);
    ASSERT_EQ(boxes.size(), 1u);
    const QStringList said = boxes[0].split(QLatin1Char('\n'));
    ASSERT_EQ(said.size(), 2) << boxes[0].toStdString();
    EXPECT_EQ(said[0], sentence);
    EXPECT_TRUE(said[1].contains(target)) << said[1].toStdString();
    EXPECT_TRUE(said[1].contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
    EXPECT_FALSE(form->Progress->isVisible());
}

TEST_F(LibraryFiles, FileErrorsShowTheSystemTextAndChangeNothing) {
    click(form->Wall);
    clickCell(20, 20);
    click(form->BtnNewLev);
    const QString missing = path("no-such-dir/x.lib");
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));

    answer(missing);
    click(form->BtnLoad);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(reason)) << boxes[0].toStdString();
    EXPECT_EQ(form->Panel1->look(idx(20, 20)), CellLook::Red);
    EXPECT_EQ(form->Levels->count(), 2);

    answer(missing);
    click(form->BtnSave);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].contains(reason)) << boxes[1].toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(form->Progress->isVisible());
}

TEST_F(LibraryFiles, CancelledDialogsDoNothing) {
    placeDenden(0, 0);
    click(form->Empty);
    clickCell(15, 12);
    ASSERT_FALSE(message().isEmpty());
    for (QPushButton* button : {form->BtnSave, form->BtnLoad, form->BtnSaveSms}) {
        click(button);  // no answer queued: the user cancels
        EXPECT_TRUE(message().isEmpty());
    }
    EXPECT_EQ(dialogs->asked, (QStringList{"SaveDialog1", "OpenDialog1", "SaveDialog2"}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(form->Panel1->caption(idx(1, 0)), QStringLiteral("D"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LibraryFiles, SaveSmsPatchesTheOriginalAndPlacesFiftyEntries) {
    writeOriginal();
    const QByteArray original = read(path("kubbo.ori"));
    placeDenden(0, 0);
    answer(path("game.sms"));
    click(form->BtnSaveSms);
    EXPECT_EQ(dialogs->asked, QStringList{"SaveDialog2"});
    EXPECT_TRUE(message().isEmpty()) << message().toStdString();
    const QByteArray image = read(path("game.sms"));
    ASSERT_EQ(image.size(), 49152);
    EXPECT_EQ(image.left(3), original.left(3));
    EXPECT_EQ(image.mid(0x0003, 3), bytes({0x31, 0xF0, 0xDF}));
    EXPECT_EQ(image.mid(0x0078, 3), bytes({0xCD, 0xE0, 0x68}));
    EXPECT_EQ(image.mid(0x0E54, 3), bytes({0x11, 0xFE, 0x68}));
    EXPECT_EQ(image.mid(0x157E, 3), bytes({0x11, 0xFE, 0x6A}));
    EXPECT_EQ(image.mid(0x1000, 0x100), original.mid(0x1000, 0x100));
    EXPECT_EQ(image.mid(0x68E0, 9), bytes({0x3E, 0x02, 0x32, 0xFF, 0xFF, 0x21, 0x00, 0xC0, 0xC9}));
    for (int j = 0; j < 50; ++j) {
        const int entry = 0x6D00 + 15 * j;
        EXPECT_EQ(image.mid(0x6900 + 2 * j, 2), bytes({entry & 0xFF, entry >> 8})) << j;
        EXPECT_EQ(image.mid(0x6B00 + 2 * j, 2), bytes({(entry + 13) & 0xFF, (entry + 13) >> 8}))
            << j;
        EXPECT_EQ(image.mid(entry, 15), kDendenRecord) << j;
    }
    EXPECT_EQ(image.mid(0x6900 + 100, 2), bytes({0, 0}));
    EXPECT_EQ(image.mid(0x7FF0, 16), QByteArray(16, 0));
    EXPECT_EQ(read(path("kubbo.ori")), original);
    EXPECT_FALSE(form->Progress->isVisible());
}

TEST_F(LibraryFiles, SaveSmsRefusalsWriteNoFile) {
    struct Case {
        const char* what;
        int originalSize;  // 0: no kubbo.ori
        bool withDice;
        const char* sentence;
        const char* box;  // the reason a box adds below the sentence, or none
    };
    const Case cases[] = {
        {"no original", 0, true, "Kubbo.ori not found. Could not create sms file!", nullptr},
        {"short original", 100, true, "Kubbo.ori not found. Could not create sms file!",
         "Cannot use \"kubbo.ori\": it holds 100 bytes, 32768 expected"},
        {"no dice", 0x8000, false, "At least one level with dices is needed! Sms not saved!",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        QFile::remove(path("kubbo.ori"));
        if (c.originalSize) writeOriginal(c.originalSize);
        click(form->BtnClear);
        if (c.withDice) placeDenden(4, 4);
        answer(path("refused.sms"));
        click(form->BtnSaveSms);
        EXPECT_EQ(message(), QString::fromLatin1(c.sentence));
        EXPECT_FALSE(QFile::exists(path("refused.sms")));
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], QString::fromLatin1(c.sentence) + "\n" + c.box);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_FALSE(form->Progress->isVisible());
    }
}

TEST_F(LibraryFiles, ProgressShowsWhileAShuffledSaveRunsAndHidesAfter) {
    for (int n = 0; n < 4; ++n) click(form->BtnNewLev);
    placeDenden(0, 0);
    click(form->ChkRandLevLib);
    std::vector<std::pair<int, bool>> seen;
    QObject::connect(form->Progress, &QProgressBar::valueChanged, form.get(),
                     [&](int value) { seen.emplace_back(value, form->Progress->isVisible()); });
    answer(path("shuffled.lib"));
    click(form->BtnSave);
    ASSERT_FALSE(seen.empty());
    int highest = 0;
    for (auto [value, visible] : seen) {
        if (value > 0) {
            EXPECT_TRUE(visible) << value;
        }
        highest = std::max(highest, value);
    }
    EXPECT_EQ(highest, 100);  // 20 passes of 5
    EXPECT_FALSE(form->Progress->isVisible());
    EXPECT_EQ(form->Progress->value(), 0);
    EXPECT_EQ(read(path("shuffled.lib")), kDendenRecord);
}

TEST(FileDialogSetup, EachDialogIsSetUpAsTheWindowDefinesIt) {
    struct Case {
        const FileDialogSettings& settings;
        QFileDialog::AcceptMode mode;
        const char* suffix;
        const char* filter;
    };
    const Case cases[] = {
        {kSaveDialog1, QFileDialog::AcceptSave, "lib", "librarys (*.lib)"},
        {kOpenDialog1, QFileDialog::AcceptOpen, "lib", "librarys (*.lib)"},
        {kSaveDialog2, QFileDialog::AcceptSave, "sms", "Rom files (*.sms)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.name);
        QFileDialog dialog;
        QtFileDialogs::configure(dialog, c.settings);
        EXPECT_EQ(dialog.acceptMode(), c.mode);
        EXPECT_EQ(dialog.defaultSuffix(), QString::fromLatin1(c.suffix));
        EXPECT_EQ(dialog.nameFilters(), QStringList{QString::fromLatin1(c.filter)});
        EXPECT_EQ(dialog.directory().absolutePath(), QDir::current().absolutePath());
        EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite),
                  c.mode == QFileDialog::AcceptOpen);
    }
}

TEST(FileDialogSetup, RealDialogReturnsTheTypedNameWithItsExtensionOrNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto respond = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!accept) return dialog->reject();
            dialog->setDirectory(dir.path());
            dialog->selectFile(QStringLiteral("levels"));
            static_cast<QDialog*>(dialog)->accept();  // runs the file dialog's own accept
        });
    };
    QtFileDialogs dialogs;
    respond(true);
    EXPECT_EQ(dialogs.choose(nullptr, kSaveDialog1), dir.filePath(QStringLiteral("levels.lib")));
    respond(false);
    EXPECT_TRUE(dialogs.choose(nullptr, kSaveDialog2).isEmpty());
}

}  // namespace
}  // namespace kubbo::test
