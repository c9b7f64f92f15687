// Drives Quarvo's whole window for a bounded time, for scripts/tsan-window: the image running,
// every data view and video viewer open with Live Update, a state saved and loaded again and
// again, and the debug port open for a scripted client. Not a test on its own.
//   drive_quarvo_window IMAGE SECONDS
// Prints "Debug adapter listening on 127.0.0.1:PORT" once the port is open, as Quarvo does, and
// at the end how many states it saved and loaded.
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoDapServer.h"
#include "ui/CQuarvoDocument.h"
#include "ui/CQuarvoMainFrame.h"
#include "ui/Resources.h"
#include "ui/platform/MessageBox.h"

int main(int argc, char** argv) {
    using namespace quarvo;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvo"));
    QApplication::setOrganizationName(QStringLiteral("Quarvo"));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: drive_quarvo_window IMAGE SECONDS\n");
        return 2;
    }
    const int seconds = args[2].toInt();
    // A message box would wait for a click nobody gives; what it says goes to the log instead.
    installMessageSink([](const QString& text, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    });
    auto owner = std::make_unique<CQuarvoApp>();
    CQuarvoApp& app = *owner;
    // The quick slots in a folder of the run's own, so the user's states stay as they are.
    QTemporaryDir stateFolder;
    app.stateFolder = stateFolder.path();
    if (!app.InitInstance({QStringLiteral("--go"), args[1]}) || !app.document()) return 1;
    CQuarvoMainFrame& frame = *app.mainFrame();
    frame.resize(1200, 900);
    frame.show();
    // Listing, registers, extension registers, both memories, tiles, background, sprites,
    // palette, call stack.
    for (int id : {40100, 40111, 40112, 40504, 40116, 40507, 40117, 40121, 40122, 41200, 41201,
                   41202, 41203, 40140})
        frame.runCommand(id);
    frame.mdiArea()->tileSubWindows();
    frame.action(res::ID_VIEW_LIVE_UPDATE)->setChecked(true);

    auto dap = std::make_unique<CQuarvoDapServer>(app);
    QString error;
    if (!dap->listen(0, error)) {
        std::fprintf(stderr, "cannot listen: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("Debug adapter listening on 127.0.0.1:%u\n", dap->port());
    std::fflush(stdout);

    // Quick slot 1 saved, then loaded, in turn, whether the machine runs or a client stopped it.
    int saves = 0, loads = 0;
    QTimer states;
    states.setInterval(300);
    QObject::connect(&states, &QTimer::timeout, [&] {
        if (app.document() == nullptr) return;
        if (saves == loads) {
            frame.runCommand(res::ID_FILE_QUICK_SAVE_1);
            // Counted only when the slot's file is there: a disabled command saves nothing.
            if (!QDir(stateFolder.path()).entryList({QStringLiteral("*.qst")}).isEmpty()) ++saves;
        } else {
            frame.runCommand(res::ID_FILE_QUICK_LOAD_1);
            ++loads;
        }
    });
    states.start();
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    const int result = QApplication::exec();
    std::printf("states saved %d, loaded %d\n", saves, loads);
    // The window closes as Quarvo's does (the client let go, the document shut down while it
    // runs, the worker ended); Qt's own teardown of the X connection is left out, since
    // ThreadSanitizer hangs reporting inside the X library there.
    states.stop();
    dap.reset();
    owner.reset();
    std::fflush(nullptr);
    std::_Exit(result);
}
