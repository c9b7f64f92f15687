// showMessage and askToSave: a QMessageBox unless a sink has been installed.
#include "editor/app/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace kubbo {

namespace {
// Routes a message or question to an installed function if there is one, else to a modal Qt box.
// Each sink lives in a function-local static that the show and install functions reach by
// reference; it starts empty, and an empty sink is what selects the real box.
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
    // exchange hands back the old sink, so a caller can reinstall it afterwards.
    return std::exchange(currentSink(), std::move(sink));
}

namespace {
QuestionSink& currentQuestionSink() {
    static QuestionSink sink;
    return sink;
}
}  // namespace

SaveAnswer askToSave(QWidget* parent, const QString& text) {
    if (const QuestionSink& sink = currentQuestionSink()) return sink(text);
    // Save is the default button, so Enter picks it.
    const auto button = QMessageBox::question(
        parent, QApplication::applicationName(), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (button == QMessageBox::Save) return SaveAnswer::Save;
    if (button == QMessageBox::Discard) return SaveAnswer::Discard;
    return SaveAnswer::Cancel;  // also Escape and closing the box
}

QuestionSink installQuestionSink(QuestionSink sink) {
    return std::exchange(currentQuestionSink(), std::move(sink));
}

}  // namespace kubbo
