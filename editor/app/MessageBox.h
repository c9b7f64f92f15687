// showMessage and askToSave: the only boxes the window opens, with sinks that tests install.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kubbo {

using MessageSink = std::function<void(const QString& text)>;

// Shows a modal error box over parent, or hands the text to the installed sink instead.
void showMessage(QWidget* parent, const QString& text);

// Installs a sink (an empty one restores the real box) and returns the previous sink.
MessageSink installMessageSink(MessageSink sink);

enum class SaveAnswer { Save, Discard, Cancel };
using QuestionSink = std::function<SaveAnswer(const QString& text)>;

// Asks whether to save before work is thrown away (Save / Discard / Cancel), or hands the text to
// the installed sink, which answers instead.
SaveAnswer askToSave(QWidget* parent, const QString& text);
QuestionSink installQuestionSink(QuestionSink sink);

}  // namespace kubbo
