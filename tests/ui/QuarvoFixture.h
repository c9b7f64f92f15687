// The fixture of Quarvo's window tests: an application on the one machine, a message sink, image
// files in a temporary folder, and waiting for the worker while the event loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/CQuarvoDocument.h"
#include "ui/CQuarvoMainFrame.h"
#include "ui/platform/MessageBox.h"

namespace quarvo::test {

// A 32 KB image with `program` at address 0 and NOPs after it.
std::vector<std::uint8_t> imageWith(std::initializer_list<std::uint8_t> program,
                                    std::size_t size = 32768);
// DI; LD SP,0xDFF0; loop: LD HL,(0xC000); INC HL; LD (0xC000),HL; JR loop.
std::vector<std::uint8_t> counterImage();

class QuarvoFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to a file in the temporary folder and returns its path.
    QString writeFile(const QString& name, const std::vector<std::uint8_t>& bytes);
    // Opens an image through the application as File Open would.
    CQuarvoDocument* open(const QString& path);
    CQuarvoDocument* openImage(const std::vector<std::uint8_t>& bytes,
                               const QString& name = QStringLiteral("image.sms"));

    // Runs the event loop until `done` holds or the time is up; returns `done()`.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Go, then wait until the machine has presented `frames` frames.
    void goAndRun(int frames);
    // Suspend and wait until the stop notice has been handled.
    void suspendAndWait();
    // Step Into and wait until the stop notice has been handled.
    void stepAndWait();

    // Runs a View command and returns the document's view of that kind.
    template <class View>
    View* openView(int viewCommand) {
        command(viewCommand);
        QCoreApplication::processEvents();
        for (ViewBase* v : document()->views()) {
            if (auto* view = dynamic_cast<View*>(v)) return view;
        }
        return nullptr;
    }

    CQuarvoMainFrame& frame() { return *app->mainFrame(); }
    CQuarvoDocument* document() { return app->document(); }
    // The command's action, after the command-update pass.
    bool enabled(int id);
    void command(int id) { frame().runCommand(id); }
    std::uint16_t cpuRegister(std::uint8_t index);

    std::unique_ptr<CQuarvoApp> app;
    QStringList messages;
    std::vector<MessageIcon> icons;
    std::unique_ptr<QTemporaryDir> dir;
    MessageSink previousSink;
};

}  // namespace quarvo::test
