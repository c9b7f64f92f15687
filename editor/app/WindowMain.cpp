// runWindow: the application object, its title and the main window.
#include "editor/app/WindowMain.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include "editor/app/EditorWindow.h"
#include "editor/app/TForm1.h"

namespace kubbo {

int runWindow(int argc, char** argv, const char* library) {
    QApplication application(argc, argv);
    // The application's own title; the window keeps its caption "The Kubbo Editor".
    QApplication::setApplicationName(QStringLiteral("Kubbo Editer"));
    QIcon icon;
    for (int size : {16, 32, 64, 256})
        icon.addFile(QStringLiteral(":/icons/kubboedit-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    EditorWindow window;
    window.show();
    if (library != nullptr) window.form()->openLibrary(QFile::decodeName(library));
    return QApplication::exec();
}

}  // namespace kubbo
