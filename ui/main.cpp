// Quarvo: `Quarvo [--go] [IMAGE]` opens the image (suspended, or running with --go).
#include <QApplication>
#include <QString>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoMainFrame.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvo"));
    QApplication::setOrganizationName(QStringLiteral("Quarvo"));
    quarvo::CQuarvoApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1))) return 1;
    // QUARVO_OPEN_VIEWS="ID ...": view commands run at start, for measuring the pacing with the
    // windows open (scripts/measure-pacing --views).
    for (const QString& id :
         qEnvironmentVariable("QUARVO_OPEN_VIEWS").split(u' ', Qt::SkipEmptyParts))
        if (app.mainFrame() != nullptr) app.mainFrame()->runCommand(id.toInt());
    return QApplication::exec();
}
