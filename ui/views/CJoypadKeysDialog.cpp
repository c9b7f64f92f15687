// The Joypad Keys dialog.
#include "ui/views/CJoypadKeysDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quarvo {

KeyCaptureButton::KeyCaptureButton(int key, QWidget* parent) : QPushButton(parent), key_(key) {
    setAutoDefault(false);
    showKey();
    connect(this, &QPushButton::clicked, this, [this] {
        capturing_ = true;
        setText(QStringLiteral("Press a key\u2026"));
    });
}

void KeyCaptureButton::setKey(int key) {
    key_ = key;
    capturing_ = false;
    showKey();
    emit keyChosen(key);
}

void KeyCaptureButton::showKey() {
    setText(JoypadKeys::keyName(key_));
}

void KeyCaptureButton::keyPressEvent(QKeyEvent* event) {
    if (!capturing_) return QPushButton::keyPressEvent(event);
    // Escape while waiting keeps the old key (and does not close the dialog).
    if (event->key() == Qt::Key_Escape) {
        capturing_ = false;
        showKey();
        return;
    }
    setKey(event->key());
}

void KeyCaptureButton::focusOutEvent(QFocusEvent* event) {
    if (capturing_) {
        capturing_ = false;
        showKey();
    }
    QPushButton::focusOutEvent(event);
}

CJoypadKeysDialog::CJoypadKeysDialog(const JoypadKeys& keys, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Joypad Keys"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int b = 0; b < JoypadKeys::count; ++b) {
        buttons_[b] = new KeyCaptureButton(keys.keys[b], this);
        buttons_[b]->setObjectName(JoypadKeys::buttonName(b));
        form->addRow(JoypadKeys::buttonName(b) + QStringLiteral(":"), buttons_[b]);
        connect(buttons_[b], &KeyCaptureButton::keyChosen, this, [this] { reason_->clear(); });
    }
    layout->addLayout(form);
    reason_ = new QLabel(this);
    reason_->setWordWrap(true);
    QPalette p = reason_->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    reason_->setPalette(p);
    layout->addWidget(reason_);
    auto* box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    connect(box, &QDialogButtonBox::accepted, this, &CJoypadKeysDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(box->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this] {
        const JoypadKeys defaults;
        for (int b = 0; b < JoypadKeys::count; ++b) buttons_[b]->setKey(defaults.keys[b]);
    });
    layout->addWidget(box);
}

JoypadKeys CJoypadKeysDialog::keys() const {
    JoypadKeys map;
    for (int b = 0; b < JoypadKeys::count; ++b) map.keys[b] = buttons_[b]->key();
    return map;
}

void CJoypadKeysDialog::accept() {
    const QString why = keys().conflict();
    if (!why.isEmpty()) {
        reason_->setText(why);
        return;
    }
    QDialog::accept();
}

}  // namespace quarvo
