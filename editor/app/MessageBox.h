// showMessage: the one way the window opens a message box, with a sink that tests install.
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

}  // namespace kubbo
