// Files that are no image, met by every way of opening one while an image runs: the running image
// stays open and running, and the one message names the file and says why.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <functional>
#include <string>

#include "QuarvoFixture.h"
#include "machine/ImageFile.h"
#include "ui/Resources.h"

namespace quarvo::test {
namespace {

using namespace res;

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

struct BadFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
    QString reason;
};

std::vector<BadFile> badFiles() {
    const std::string passwd =
        "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
    return {
        {"empty.sms", {}, text(kEmptyFileMessage)},
        {"one-byte.sms", {0x3E}, text(kInvalidDataFileMessage)},
        {"passwd", {passwd.begin(), passwd.end()}, text(kInvalidDataFileMessage)},
        {"truncated.sms", std::vector<std::uint8_t>(32768 - 1000, 0x00),
         text(kInvalidDataFileMessage)},
        {"header-only.sms", std::vector<std::uint8_t>(512, 0x00), text(kHeaderOnlyMessage)},
        // Whole banks, but 320 of them: only the mapper's reach refuses it.
        {"five-megabytes.sms", std::vector<std::uint8_t>(5u << 20, 0x00),
         text(kImageTooLargeMessage)},
    };
}

class ShellRefusedFiles : public QuarvoFixture {
  protected:
    // A running image with a second window open: what every refusal must leave as it is.
    void startRunning() {
        runningPath = writeFile(QStringLiteral("running.sms"), counterImage());
        running = open(runningPath);
        ASSERT_NE(running, nullptr);
        command(ID_VIEW_CPU_REGISTERS);
        command(ID_DEBUG_GO);
        ASSERT_TRUE(document()->IsRunning());
        windows = frame().mdiArea()->subWindowList().size();
        messages.clear();
    }
    void expectStillRunning() {
        EXPECT_EQ(document(), running);
        ASSERT_NE(document(), nullptr);
        EXPECT_TRUE(document()->IsRunning());
        EXPECT_EQ(frame().mdiArea()->subWindowList().size(), windows);
    }
    void drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = frame().rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame(), &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame(), &event);
    }
    void openRecent(const QString& path) {
        app->addToRecentFiles(QFileInfo(path).canonicalFilePath());
        frame().rebuildRecentFiles(frame().fileMenu(true)).front()->trigger();
    }

    QString runningPath;
    CQuarvoDocument* running = nullptr;
    qsizetype windows = 0;
};

TEST_F(ShellRefusedFiles, EveryOpenPathKeepsTheRunningImageAndNamesTheFile) {
    struct Path {
        const char* name;
        // Opens the file (or, for Reload, the running image rewritten with its bytes).
        std::function<void(const QString& file)> open;
    };
    const Path paths[] = {
        {"File > Open", [this](const QString& file) { open(file); }},
        {"recent file", [this](const QString& file) { openRecent(file); }},
        {"drop", [this](const QString& file) { drop(file); }},
        {"File > Reload", [this](const QString&) { command(ID_FILE_RELOAD); }},
    };
    startRunning();
    for (const Path& path : paths) {
        for (const BadFile& bad : badFiles()) {
            SCOPED_TRACE(std::string(path.name) + ": " + bad.name);
            const bool reload = std::string(path.name) == "File > Reload";
            const QString file = reload ? writeFile(QStringLiteral("running.sms"), bad.bytes)
                                        : writeFile(QString::fromLatin1(bad.name), bad.bytes);
            messages.clear();
            path.open(file);
            ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, std::chrono::seconds(2)));
            QCoreApplication::processEvents();
            ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
            const QStringList lines = messages.front().split(u'\n');
            EXPECT_EQ(lines.value(0), QFileInfo(file).canonicalFilePath());
            EXPECT_EQ(lines.value(1), bad.reason);
            if (reload) {
                EXPECT_EQ(lines.value(2), QStringLiteral("The image was not reloaded: the one "
                                                         "that is open stays as it was."));
            }
            expectStillRunning();
        }
    }
}

TEST_F(ShellRefusedFiles, CommandLineFileThatIsNoImageLeavesTheWindowUpAndSaysWhy) {
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.name);
        const QString file = writeFile(QString::fromLatin1(bad.name), bad.bytes);
        app.reset();
        messages.clear();
        app = std::make_unique<CQuarvoApp>();
        EXPECT_TRUE(app->InitInstance({QStringLiteral("--go"), file}));
        ASSERT_NE(app->mainFrame(), nullptr);
        EXPECT_TRUE(app->mainFrame()->isVisible());
        EXPECT_EQ(document(), nullptr);
        ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
        EXPECT_EQ(messages.front(), QFileInfo(file).canonicalFilePath() + u'\n' + bad.reason);
    }
}

}  // namespace
}  // namespace quarvo::test
