// showMessage: a QMessageBox unless a sink has been installed.
#include "editor/app/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace kubbo {

namespace {
MessageSink& currentSink() {
    static MessageSink sink;
    return sink;
}
}  // namespace

void showMessage(QWidget* parent, const QString& text, MessageIcon icon) {
    if (const MessageSink& sink = currentSink()) {
        sink(text, icon);
        return;
    }
    const QString title = QApplication::applicationName();
    switch (icon) {
        case MessageIcon::Information: QMessageBox::information(parent, title, text); break;
        case MessageIcon::Warning: QMessageBox::warning(parent, title, text); break;
        case MessageIcon::Critical: QMessageBox::critical(parent, title, text); break;
    }
}

MessageSink installMessageSink(MessageSink sink) {
    return std::exchange(currentSink(), std::move(sink));
}

}  // namespace kubbo
