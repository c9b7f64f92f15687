// showMessage: the one way Quarvo opens a message box, with a sink that tests install.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quarvo {

enum class MessageIcon { Plain, Exclamation };

using MessageSink = std::function<void(const QString& text, MessageIcon icon)>;

// Shows a modal box (OK button) over the main window, or hands the text to the installed sink.
void showMessage(const QString& text, MessageIcon icon = MessageIcon::Plain);

// Installs a sink (an empty one restores the real box) and returns the previous sink.
MessageSink installMessageSink(MessageSink sink);

}  // namespace quarvo
