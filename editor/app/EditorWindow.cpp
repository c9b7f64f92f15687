// EditorWindow: puts the form's actions into the menu bar and follows the form's title.
#include "editor/app/EditorWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "editor/app/TForm1.h"

namespace kubbo {

EditorWindow::EditorWindow(QWidget* parent) : QMainWindow(parent), form_(new TForm1(this)) {
    setObjectName(QStringLiteral("EditorWindow"));
    // The form's fixed frame becomes this window's; the form itself is only its content now.
    const Qt::WindowFlags frame = form_->windowFlags();
    form_->setWindowFlags(Qt::Widget);
    setWindowFlags(frame);
    setCentralWidget(form_);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("MenuEdit"));
    edit->addAction(form_->ActUndo);
    edit->addAction(form_->ActRedo);

    auto* play = new QToolButton(menuBar());
    play->setObjectName(QStringLiteral("BtnPlay"));
    play->setDefaultAction(form_->ActPlay);
    play->setToolButtonStyle(Qt::ToolButtonTextOnly);
    play->setAutoRaise(true);
    menuBar()->setCornerWidget(play, Qt::TopRightCorner);

    setWindowTitle(form_->windowTitle());
    connect(form_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (form_->maySaveChanges())
        event->accept();
    else
        event->ignore();
}

}  // namespace kubbo
