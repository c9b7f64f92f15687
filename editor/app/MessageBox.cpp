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

void showMessage(QWidget* parent, const QString& text) {
    if (const MessageSink& sink = currentSink()) {
        sink(text);
        return;
    }
    QMessageBox::critical(parent, QApplication::applicationName(), text);
}

MessageSink installMessageSink(MessageSink sink) {
    return std::exchange(currentSink(), std::move(sink));
}

}  // namespace kubbo
