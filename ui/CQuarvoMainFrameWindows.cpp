// The main frame's handling of its windows: the Window menu's list, Tile and where new windows
// go, zoom and full screen of the Game Screen, dropped files, and letting go of the joypad when
// the window loses the keyboard.
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/CQuarvoDocument.h"
#include "ui/CQuarvoMainFrame.h"
#include "ui/Resources.h"
#include "ui/Settings.h"
#include "ui/views/CQuarvoScreenView.h"

namespace quarvo {

using namespace res;

namespace {
const QString kGeometryKey = QStringLiteral("MainWindow/Geometry");
// Beside the Game Screen, room for a register or listing window.
constexpr int kViewsRoom = 480;
}  // namespace

QList<QAction*> CQuarvoMainFrame::rebuildWindowList() {
    for (QAction* a : windowList_) {
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowList_.clear();
    const QList<QMdiSubWindow*> frames = mdi_->subWindowList();
    for (int i = 0; i < frames.size(); ++i) {
        QMdiSubWindow* frame = frames[i];
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        auto* a = new QAction(QStringLiteral("%1 %2").arg(number, frame->windowTitle()), this);
        a->setObjectName(QString::number(ID_WINDOW_LIST_FIRST + i));
        a->setCheckable(true);
        a->setChecked(frame == mdi_->currentSubWindow());
        const QPointer<QMdiSubWindow> target(frame);
        connect(a, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            mdi_->setActiveSubWindow(target);
        });
        windowMenu_->addAction(a);
        windowList_.push_back(a);
    }
    return QList<QAction*>(windowList_.begin(), windowList_.end());
}

namespace {
CQuarvoScreenView* screenViewOf(CQuarvoDocument* document) {
    if (!document) return nullptr;
    for (ViewBase* view : document->views()) {
        if (auto* screen = dynamic_cast<CQuarvoScreenView*>(view)) return screen;
    }
    return nullptr;
}

bool fixedSize(const QWidget* w) {
    return w->minimumSize() == w->maximumSize();
}
}  // namespace

void CQuarvoMainFrame::restoreOrFitSize() {
    const QByteArray saved = quarvoSettings().value(kGeometryKey).toByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved)) return;
    const int zoom = CQuarvoScreenView::zoomSetting();
    // The Game Screen's frame and the window's menu, bars and borders, estimated before they
    // exist; growToHoldGameScreen corrects it once the Game Screen is there.
    QSize wanted(256 * zoom + 4 + 16 + kViewsRoom, 192 * zoom + 4 + 40 + 120);
    if (const QScreen* display = screen()) {
        // Most of the screen, as a debugger with many windows wants, within it.
        const QSize available = display->availableGeometry().size();
        wanted = wanted.expandedTo(available * 80 / 100).boundedTo(available * 95 / 100);
    }
    // Never below the size the window always had, which a small screen's window manager fits.
    resize(wanted.expandedTo(QSize(900, 680)));
}

void CQuarvoMainFrame::growToHoldGameScreen() {
    CQuarvoScreenView* view = screenViewOf(app_.document());
    if (!view || view->isFullScreenView() || isMaximized() || isFullScreen()) return;
    const QMdiSubWindow* game = view->GetParentFrame();
    if (!game) return;
    const QSize area = mdi_->viewport()->size();
    const QSize needed(std::max(0, game->geometry().right() + 1 - area.width()),
                       std::max(0, game->geometry().bottom() + 1 - area.height()));
    if (needed.isNull()) return;
    QSize wanted = size() + needed;
    if (const QScreen* display = screen())
        wanted = wanted.boundedTo(display->availableGeometry().size());
    resize(wanted.expandedTo(size()));
}

void CQuarvoMainFrame::closeEvent(QCloseEvent* event) {
    quarvoSettings().setValue(kGeometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
}

void CQuarvoMainFrame::setZoom(int zoom) {
    CQuarvoScreenView::setZoomSetting(zoom);
    if (CQuarvoScreenView* screen = screenViewOf(app_.document())) screen->setZoom(zoom);
    // A larger picture would otherwise hide behind the area's scroll bars.
    growToHoldGameScreen();
}

void CQuarvoMainFrame::setFullScreen(bool on) {
    CQuarvoScreenView* screen = screenViewOf(app_.document());
    if (!screen && on && app_.document()) {
        if (const CMultiDocTemplate* t = app_.templateFor(IDR_SCREEN)) {
            screen = dynamic_cast<CQuarvoScreenView*>(OpenOrActivateView(*t));
        }
    }
    if (screen) screen->setFullScreenView(on);
}

void CQuarvoMainFrame::setFullScreenStretch(bool stretch) {
    CQuarvoScreenView::setStretchSetting(stretch);
    if (CQuarvoScreenView* screen = screenViewOf(app_.document())) screen->update();
}

void CQuarvoMainFrame::releaseKeyboardPad() {
    if (CQuarvoScreenView* screen = screenViewOf(app_.document())) screen->releaseKeyboardPad();
}

void CQuarvoMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    const bool deactivated = event->type() == QEvent::ActivationChange && !isActiveWindow();
    const bool minimised = event->type() == QEvent::WindowStateChange && isMinimized();
    if (deactivated || minimised) releaseKeyboardPad();
}

void CQuarvoMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile()) event->acceptProposedAction();
}

void CQuarvoMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    // After the drop has finished: opening may show a message box, which must not run inside the
    // platform's drag loop.
    QTimer::singleShot(0, this, [this, path] { app_.OpenDocumentFile(path); });
}

void CQuarvoMainFrame::placeNewFrame(QMdiSubWindow* frame) {
    const QRect area = mdi_->viewport()->rect();
    QRect place = frame->geometry();
    // Inside the area first: the area's own cascade can push a wide window past its edge.
    if (!fixedSize(frame)) place.setSize(place.size().boundedTo(area.size()));
    place.moveTo(std::clamp(place.left(), 0, std::max(0, area.width() - place.width())),
                 std::clamp(place.top(), 0, std::max(0, area.height() - place.height())));
    CQuarvoScreenView* screen = screenViewOf(app_.document());
    if (screen && screen->GetParentFrame() && screen->GetParentFrame() != frame) {
        const QRect game = screen->GetParentFrame()->geometry();
        // Off the Game Screen: beside it if there is room, else below it, else beside it
        // narrowed (when it can be resized and keeps a useful width), else where it is.
        const int besideWidth = area.width() - (game.right() + 1);
        if (!place.intersects(game)) {
        } else if (game.right() + 1 + place.width() <= area.width()) {
            place.moveTo(game.right() + 1, std::max(0, game.top()));
        } else if (game.bottom() + 1 + place.height() <= area.height()) {
            place.moveTo(std::max(0, game.left()), game.bottom() + 1);
        } else if (!fixedSize(frame) && besideWidth >= std::max(200, frame->minimumWidth())) {
            place = QRect(game.right() + 1, std::max(0, game.top()), besideWidth, place.height());
        }
    }
    if (place != frame->geometry()) frame->setGeometry(place);
}

void CQuarvoMainFrame::tileWindows() {
    QList<QMdiSubWindow*> fixed, flexible;
    for (QMdiSubWindow* frame : mdi_->subWindowList()) {
        if (frame->isMinimized()) continue;
        if (frame->isMaximized()) frame->showNormal();
        (fixedSize(frame) ? fixed : flexible) << frame;
    }
    const QRect area = mdi_->viewport()->rect();
    // The windows that cannot be resized (the Game Screen) go down the left edge; the others
    // share what is left in a grid.
    int column = 0, y = 0;
    for (QMdiSubWindow* frame : fixed) {
        const QSize size = frame->size();
        frame->move(0, std::clamp(y, 0, std::max(0, area.height() - size.height())));
        y += size.height();
        column = std::max(column, size.width());
    }
    QRect rest = area.adjusted(column, 0, 0, 0);
    if (rest.width() < 160) rest = area;  // no room beside: the grid takes the whole area
    if (flexible.isEmpty()) return;
    const int n = static_cast<int>(flexible.size());
    const int cols = static_cast<int>(
        std::ceil(std::sqrt(double(n) * rest.width() / std::max(1, rest.height()))));
    const int columns = std::clamp(cols, 1, n);
    const int rows = (n + columns - 1) / columns;
    const int cellWidth = rest.width() / columns, cellHeight = rest.height() / rows;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* frame = flexible[i];
        const QSize wanted = QSize(cellWidth, cellHeight)
                                 .expandedTo(frame->minimumSize())
                                 .boundedTo(frame->maximumSize());
        const QPoint cell(rest.left() + (i % columns) * cellWidth,
                          rest.top() + (i / columns) * cellHeight);
        // A window that cannot shrink to its cell still stays inside the area.
        frame->setGeometry(std::clamp(cell.x(), 0, std::max(0, area.width() - wanted.width())),
                           std::clamp(cell.y(), 0, std::max(0, area.height() - wanted.height())),
                           wanted.width(), wanted.height());
    }
}

}  // namespace quarvo
