// CQuarvoConsoleView: the program's debug console text, appended as the worker hands it over.
#include "ui/views/CQuarvoConsoleView.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>

#include "machine/DebugConsole.h"
#include "ui/CQuarvoDocument.h"

namespace quarvo {

CQuarvoConsoleView::CQuarvoConsoleView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("ConsoleText"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMaximumBlockCount(kMaxLines);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setPlaceholderText(QStringLiteral("Text the program writes to ports 0xFC/0xFD shows here."));
}

QSize CQuarvoConsoleView::sizeHint() const {
    // The console's 80 columns and a dozen lines.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 82, metrics.lineSpacing() * 14};
}

void CQuarvoConsoleView::OnInitialUpdate() {
    if (CQuarvoDocument* document = GetDocument()) {
        connect(document, &CQuarvoDocument::consoleOutput, this, &CQuarvoConsoleView::refresh);
    }
    refresh();
}

void CQuarvoConsoleView::OnUpdate(int) {
    refresh();
}

void CQuarvoConsoleView::refresh() {
    CQuarvoDocument* owner = GetDocument();
    if (owner == nullptr) return;
    position_ = owner->core().consoleLog().read(position_, chunk_);
    if (chunk_.empty()) return;
    std::string_view text(chunk_);
    // Only what follows the program's last clear stays.
    const std::size_t cleared = text.rfind(DebugConsole::kClearMark);
    if (cleared != std::string_view::npos) {
        clear();
        text.remove_prefix(cleared + 1);
    }
    if (text.empty()) return;
    // Follow the end unless the user scrolled up to read.
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    if (atEnd) bar->setValue(bar->maximum());
}

}  // namespace quarvo
