// The message box and its test sink.
#include "ui/platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace quarvo {

namespace {
MessageSink& sink() {
    static MessageSink installed;
    return installed;
}
}  // namespace

void showMessage(const QString& text, MessageIcon icon) {
    if (sink()) {
        sink()(text, icon);
        return;
    }
    QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    QStringLiteral("Quarvo"), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

MessageSink installMessageSink(MessageSink newSink) {
    MessageSink previous = std::move(sink());
    sink() = std::move(newSink);
    return previous;
}

}  // namespace quarvo
