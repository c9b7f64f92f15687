// snapshot_editor_window OUT.png LIB: loads LIB into the main window and saves a picture of it.
// When LIB does not exist yet, a sample level is drawn through the window's own handlers and saved
// there first, so a picture can be made on a bare machine (for instance under xvfb-run).
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "editor/app/EditorWindow.h"
#include "editor/app/FileDialogs.h"
#include "editor/app/TForm1.h"
#include "editor/app/UpDown.h"

namespace {

class FixedAnswer final : public kubbo::FileDialogs {
  public:
    explicit FixedAnswer(QString path) : path_(std::move(path)) {}
    QString choose(QWidget*, const kubbo::FileDialogSettings&) override { return path_; }

  private:
    QString path_;
};

void drawSample(kubbo::TForm1& form) {
    auto cell = [&](int col, int row) { form.CellClick(row * 32 + col); };
    form.Wall->click();
    for (int col = 0; col < 32; ++col) {
        cell(col, 0);
        cell(col, 27);
    }
    for (int row = 5; row <= 12; ++row) cell(8, row);
    form.Block->click();
    for (int col = 20; col < 26; ++col) cell(col, 18);
    cell(3, 26);
    form.Denden->click();
    cell(2, 3);
    form.Swab->click();
    form.UpDown1->upButton()->click();
    cell(12, 3);
    form.Hopper->click();
    for (int i = 0; i < 4; ++i) form.UpDown1->upButton()->click();
    for (int i = 0; i < 2; ++i) form.UpDown2->upButton()->click();
    cell(26, 20);
    form.BtnSaveClick();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kubbo Editer"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: snapshot_editor_window OUT.png LIB\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const QString library = QString::fromLocal8Bit(argv[2]);
    if (!QFile::exists(library)) {
        kubbo::TForm1 maker;
        maker.setFileDialogs(std::make_unique<FixedAnswer>(library));
        maker.show();
        drawSample(maker);
    }
    // The whole window, with its menu bar, as the user sees it.
    kubbo::EditorWindow window;
    kubbo::TForm1& form = *window.form();
    form.setFileDialogs(std::make_unique<FixedAnswer>(library));
    window.show();
    form.BtnLoadClick();
    int result = 1;
    QTimer::singleShot(200, &application, [&] {
        result = window.grab().save(picture) ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return result;
}
