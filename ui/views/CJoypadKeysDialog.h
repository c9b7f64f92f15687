// Configuration > Joypad Keys: one button per joypad button that takes the next key pressed; OK
// refuses a map where one key would mean two buttons, and says why.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <array>

#include "ui/JoypadKeys.h"

class QLabel;

namespace quarvo {

// A button that shows a key and, once clicked, takes the next key pressed as its new key.
class KeyCaptureButton : public QPushButton {
    Q_OBJECT
  public:
    explicit KeyCaptureButton(int key, QWidget* parent = nullptr);
    int key() const { return key_; }
    void setKey(int key);
    bool capturing() const { return capturing_; }

  signals:
    void keyChosen(int key);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void showKey();
    int key_;
    bool capturing_ = false;
};

class CJoypadKeysDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CJoypadKeysDialog(const JoypadKeys& keys, QWidget* parent = nullptr);
    JoypadKeys keys() const;
    KeyCaptureButton* button(int joypadButton) const { return buttons_[joypadButton]; }
    QLabel* reasonLabel() const { return reason_; }

  public slots:
    void accept() override;

  private:
    std::array<KeyCaptureButton*, JoypadKeys::count> buttons_{};
    QLabel* reason_ = nullptr;
};

}  // namespace quarvo
