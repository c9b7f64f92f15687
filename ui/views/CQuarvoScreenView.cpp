// The screen view: painting the presented picture, the frame-time log, and the joypad keys.
#include "ui/views/CQuarvoScreenView.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <chrono>

#include "machine/Machine.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/CQuarvoDocument.h"

namespace quarvo {

namespace {

// QUARVO_FRAME_LOG=path: one steady-clock time (ns) per presented picture painted, for measuring
// the pacing from outside (scripts/measure-pacing).
std::FILE* frameLog() {
    static std::FILE* log = [] {
        const char* path = std::getenv("QUARVO_FRAME_LOG");
        return path && *path ? std::fopen(path, "w") : nullptr;
    }();
    return log;
}

std::uint8_t padBit(int key) {
    switch (key) {
        case Qt::Key_Up:
            return 0x01;
        case Qt::Key_Down:
            return 0x02;
        case Qt::Key_Left:
            return 0x04;
        case Qt::Key_Right:
            return 0x08;
        case Qt::Key_Z:
            return 0x10;
        case Qt::Key_X:
            return 0x20;
        default:
            return 0;
    }
}

}  // namespace

CQuarvoScreenView::CQuarvoScreenView(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kEdge);
    setFixedSize(256 + 2 * kEdge, 192 + 2 * kEdge);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CQuarvoScreenView::~CQuarvoScreenView() = default;

void CQuarvoScreenView::OnInitialUpdate() {
    if (CQuarvoDocument* document = GetDocument()) {
        document->addScreenView(this);  // the document forgets it with the view
    }
    if (auto* frame = dynamic_cast<CQuarvoScreenFrame*>(GetParentFrame())) frame->fitToView();
}

void CQuarvoScreenView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    CQuarvoDocument* document = GetDocument();
    if (!document) {
        painter.fillRect(contentsRect(), Qt::black);
        return;
    }
    std::uint64_t frame = 0;
    document->core().screen().withPresented([&](const ScreenBuffer::Pixels& pixels,
                                                std::uint64_t n) {
        const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), ScreenBuffer::kWidth,
                             ScreenBuffer::kHeight, ScreenBuffer::kPitch, QImage::Format_RGB16);
        painter.drawImage(contentsRect().topLeft(), picture);
        frame = n;
    });
    if (frame != paintedFrame_) {
        paintedFrame_ = frame;
        if (std::FILE* log = frameLog()) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(log, "%lld\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(log);
        }
    }
}

void CQuarvoScreenView::keyPressEvent(QKeyEvent* event) {
    CQuarvoDocument* document = GetDocument();
    if (!document) return QFrame::keyPressEvent(event);
    if (event->key() == Qt::Key_Space) {
        // Every press, repeats included, is another press of the pause button.
        document->machine().hub().raisePause();
        return;
    }
    if (const std::uint8_t bit = padBit(event->key())) {
        document->machine().hub().pressPadBits(bit);
        return;
    }
    QFrame::keyPressEvent(event);
}

void CQuarvoScreenView::keyReleaseEvent(QKeyEvent* event) {
    CQuarvoDocument* document = GetDocument();
    const std::uint8_t bit = padBit(event->key());
    // A held key repeats as release/press pairs: only the real release lets go of the button.
    if (!document || !bit || event->isAutoRepeat()) return QFrame::keyReleaseEvent(event);
    document->machine().hub().releasePadBits(bit);
}

}  // namespace quarvo
