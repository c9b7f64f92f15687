// Quarvo: `Quarvo [--go] [IMAGE]` opens the image (suspended, or running with --go).
#include <QApplication>

#include "ui/CQuarvoApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvo"));
    QApplication::setOrganizationName(QStringLiteral("Quarvo"));
    quarvo::CQuarvoApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
