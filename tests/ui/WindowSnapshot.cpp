// A picture of Quarvo's main window running the demo (or IMAGE), for looking at by hand:
// snapshot_quarvo_window OUT.png [MILLISECONDS] [IMAGE] [VIEW-COMMAND...]
// The commands (numbers, e.g. 40111) run after the run, once the demo is suspended, one after the
// other; Step Into (40330) after the views shows what one instruction changed. With none, the
// picture shows the demo running.
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTimer>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoDocument.h"
#include "ui/CQuarvoMainFrame.h"
#include "ui/Resources.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) return 2;
    const QString out = args[1];
    const int ms = args.size() > 2 ? args[2].toInt() : 2000;
    const QString image = args.size() > 3 ? args[3] : QStringLiteral(QUARVO_DEMO_IMAGE);
    quarvo::CQuarvoApp app;
    if (!app.InitInstance({QStringLiteral("--go"), image})) return 1;
    app.mainFrame()->resize(1100, 760);
    QTimer::singleShot(ms, [&] {
        if (args.size() > 4) {
            app.mainFrame()->runCommand(quarvo::res::ID_DEBUG_SUSPEND);
            QApplication::processEvents();
            QTimer::singleShot(100, [&] {
                for (int i = 4; i < args.size(); ++i) {
                    app.mainFrame()->runCommand(args[i].toInt());
                    // Step Into (40330) runs on the worker: let it stop and the views refresh
                    // before the next command, so the views opened first show its red marks.
                    QElapsedTimer waited;
                    waited.start();
                    while (app.document() && app.document()->IsRunning() &&
                           waited.elapsed() < 2000) {
                        QApplication::processEvents(QEventLoop::AllEvents, 5);
                    }
                    QApplication::processEvents();
                }
                app.mainFrame()->mdiArea()->tileSubWindows();
                QTimer::singleShot(300, [&] {
                    app.mainFrame()->grab().save(out);
                    QApplication::quit();
                });
            });
            return;
        }
        app.mainFrame()->grab().save(out);
        QApplication::quit();
    });
    return QApplication::exec();
}
