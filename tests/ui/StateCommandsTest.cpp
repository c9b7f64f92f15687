// Saved states, quick slots, frame advance and the sound switch through the window: the commands,
// their keys, loading while running, refusals shown as messages with the machine unchanged.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTest>

#include "QuarvoFixture.h"
#include "machine/Machine.h"
#include "machine/MachineState.h"
#include "ui/CQuarvoAudioOutput.h"
#include "ui/Resources.h"

namespace quarvo::test {
namespace {

using namespace res;

// A view that records the hints it is updated with.
class HintProbe : public ViewBase {
  public:
    QWidget* widget() override { return nullptr; }
    void OnUpdate(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

class StateCommands : public QuarvoFixture {
  protected:
    void SetUp() override {
        QuarvoFixture::SetUp();
        app->stateFolder = dir->filePath(QStringLiteral("states"));
        ASSERT_NE(openImage(counterImage()), nullptr);
        document()->AddView(&probe);
    }
    void TearDown() override {
        if (document()) document()->RemoveView(&probe);
        QuarvoFixture::TearDown();
    }
    std::vector<std::uint8_t> state() { return saveMachineState(document()->machine()); }
    std::uint16_t counter() {
        const auto& ram = document()->machine().systemRam().contents();
        return static_cast<std::uint16_t>(ram[0] | ram[1] << 8);
    }
    void frameAdvance() {
        QTest::keyClick(&frame(), Qt::Key_F8);
        ASSERT_TRUE(waitFor([&] { return !document()->IsRunning() && !probe.hints.empty(); }));
        QCoreApplication::processEvents();
    }
    HintProbe probe;
};

TEST_F(StateCommands, FrameAdvanceRunsExactlyOneFrameAndRefreshesTheViews) {
    frame().refreshCommandUI();
    ASSERT_TRUE(enabled(ID_DEBUG_FRAME_ADVANCE));
    for (std::int64_t expected = 1; expected <= 3; ++expected) {
        probe.hints.clear();
        const std::uint16_t before = counter();
        frameAdvance();
        EXPECT_EQ(document()->machine().frameCount(), expected);
        // 262 lines: the video chip is back on the line it started from.
        std::uint16_t line = 0xFFFF;
        document()->machine().videoDisplayProcessor().peekZxr(VideoDisplayProcessor::kCsr, line);
        EXPECT_EQ(line, 0);
        EXPECT_GT(counter(), before);
        EXPECT_FALSE(document()->IsRunning());
        EXPECT_EQ(probe.hints.back(), HINT_STATE_CHANGED);
    }
    // Only from a suspended machine.
    goAndRun(1);
    EXPECT_FALSE(enabled(ID_DEBUG_FRAME_ADVANCE));
    suspendAndWait();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
}

TEST_F(StateCommands, QuickSlotsSaveAndRestoreTheWholeMachine) {
    frameAdvance();
    frameAdvance();
    const std::vector<std::uint8_t> saved = state();
    QTest::keyClick(&frame(), Qt::Key_F2, Qt::ShiftModifier);  // save slot 2
    ASSERT_TRUE(QFile::exists(app->quickSlotPath(2)));
    frameAdvance();
    ASSERT_NE(state(), saved);
    probe.hints.clear();
    QTest::keyClick(&frame(), Qt::Key_F2);  // load slot 2
    EXPECT_EQ(state(), saved);
    ASSERT_FALSE(probe.hints.empty());
    EXPECT_EQ(probe.hints.back(), HINT_STATE_CHANGED);

    // Loaded while running: the worker takes it between two frames and runs on from it.
    goAndRun(2);
    QTest::keyClick(&frame(), Qt::Key_F2);
    EXPECT_TRUE(document()->IsRunning());
    suspendAndWait();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
    EXPECT_LT(document()->machine().frameCount(), 2 + 40);

    // An empty slot is a message, and nothing changes.
    const std::vector<std::uint8_t> now = state();
    QTest::keyClick(&frame(), Qt::Key_F4);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("slot4")));
    EXPECT_EQ(state(), now);
}

TEST_F(StateCommands, QuickSlotsBelongToTheImageContentsNotItsName) {
    frameAdvance();
    QTest::keyClick(&frame(), Qt::Key_F1, Qt::ShiftModifier);
    const QString first = app->quickSlotPath(1);
    ASSERT_TRUE(QFile::exists(first));
    // Another cartridge of the same name, in another folder: its slot 1 is its own, empty.
    QDir(dir->path()).mkdir(QStringLiteral("other"));
    auto other = counterImage();
    other[0x7FF0] = 0x5A;
    {
        QFile file(dir->filePath(QStringLiteral("other/image.sms")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(other.data()), qint64(other.size()));
    }
    document()->RemoveView(&probe);
    ASSERT_NE(open(dir->filePath(QStringLiteral("other/image.sms"))), nullptr);
    document()->AddView(&probe);
    EXPECT_NE(app->quickSlotPath(1), first);
    QTest::keyClick(&frame(), Qt::Key_F1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].toStdString().find(kStateOtherImageMessage) != std::string::npos)
        << messages[0].toStdString();
    EXPECT_TRUE(QFile::exists(first));

    // A slot kept by the image's name (as slots used to be) is still found.
    messages.clear();
    frameAdvance();
    const std::vector<std::uint8_t> saved = state();
    QTest::keyClick(&frame(), Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(QFile::rename(app->quickSlotPath(3),
                              app->stateFolder + QStringLiteral("/image.sms.slot3.qst")));
    frameAdvance();
    QTest::keyClick(&frame(), Qt::Key_F3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(state(), saved);
}

TEST_F(StateCommands, AStateOfTheOtherProfileSaysSoInTheMessagePane) {
    frameAdvance();
    QTest::keyClick(&frame(), Qt::Key_F1, Qt::ShiftModifier);  // on the standard profile
    command(ID_CONFIG_MATCH_HARDWARE);
    command(ID_DEBUG_RESET);
    ASSERT_EQ(document()->machine().profile(), MachineProfile::hardware);
    QTest::keyClick(&frame(), Qt::Key_F1);
    EXPECT_EQ(document()->machine().profile(), MachineProfile::standard);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(frame().statusBar()->currentMessage().contains(QStringLiteral("standard profile")))
        << frame().statusBar()->currentMessage().toStdString();
    command(ID_CONFIG_MATCH_HARDWARE);
}

TEST_F(StateCommands, DamagedStateFilesAreRefusedWithAMessageAndTheMachineUnchanged) {
    frameAdvance();
    const QString path = dir->filePath(QStringLiteral("a.qst"));
    app->stateFileDialog = [path](bool) { return path; };
    command(ID_FILE_SAVE_STATE);
    ASSERT_TRUE(QFile::exists(path));
    std::vector<std::uint8_t> bytes = state();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray contents = file.readAll();
    contents[contents.size() / 2] = static_cast<char>(contents[contents.size() / 2] ^ 0x40);
    file.seek(0);
    file.write(contents);
    file.close();
    frameAdvance();
    const std::vector<std::uint8_t> before = state();
    command(ID_FILE_LOAD_STATE);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toStdString(), kStateDamagedMessage);
    EXPECT_EQ(state(), before);
    EXPECT_NE(state(), bytes);
    // Cancelling the dialog does nothing.
    app->stateFileDialog = [](bool) { return QString(); };
    command(ID_FILE_LOAD_STATE);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(StateCommands, SoundIsOnByDefaultAndItsSwitchAndVolumeAreRemembered) {
    frame().refreshCommandUI();
    EXPECT_TRUE(frame().action(ID_SOUND_OUTPUT)->isChecked());
    EXPECT_TRUE(frame().action(ID_SOUND_VOLUME_25 + 3)->isChecked());
    ASSERT_NE(document()->audioOutput(), nullptr);
    EXPECT_TRUE(document()->machine().soundGenerator().outputEnabled());
    // With or without an output device: no message either way.
    goAndRun(3);
    suspendAndWait();
    EXPECT_TRUE(messages.isEmpty());

    command(ID_SOUND_OUTPUT);  // off
    EXPECT_FALSE(app->soundEnabled());
    EXPECT_EQ(document()->audioOutput(), nullptr);
    EXPECT_FALSE(document()->machine().soundGenerator().outputEnabled());
    command(ID_SOUND_VOLUME_25 + 1);
    EXPECT_EQ(app->soundVolume(), 50);
    CQuarvoApp second;  // a later start reads both back
    EXPECT_TRUE(second.InitInstance({}));
    EXPECT_FALSE(second.soundEnabled());
    EXPECT_EQ(second.soundVolume(), 50);
    app->setSoundEnabled(true);
    app->setSoundVolume(100);
    EXPECT_NE(document()->audioOutput(), nullptr);
}

}  // namespace
}  // namespace quarvo::test
