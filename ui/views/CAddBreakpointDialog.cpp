// The Add Breakpoint dialog.
#include "ui/views/CAddBreakpointDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/CHexEdit.h"
#include "ui/Resources.h"

namespace quarvo {

CAddBreakpointDialog::CAddBreakpointDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(res::IDD_ADD_BREAKPOINT));
    setWindowTitle(QStringLiteral("Add Breakpoint"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    layout->addLayout(form);

    form->addWidget(new QLabel(QStringLiteral("Breakpoint Type:"), this), 0, 0);
    typeCombo_ = new QComboBox(this);
    typeCombo_->setObjectName(QString::number(IDC_TYPE));
    typeCombo_->addItems({QStringLiteral("CPU Memory Read"), QStringLiteral("CPU Memory Write"),
                          QStringLiteral("CPU Memory Execute"), QStringLiteral("Port In"),
                          QStringLiteral("Port Out")});
    typeCombo_->setCurrentIndex(0);
    form->addWidget(typeCombo_, 0, 1);

    form->addWidget(new QLabel(QStringLiteral("Address:"), this), 1, 0);
    addressEdit_ = new CHexEdit(this, IDC_ADDRESS);
    addressEdit_->SetDigits(4);
    addressEdit_->SetValue(0);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    addressEdit_->setFont(font);
    addressEdit_->setFixedWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("000000")) +
                                10);
    form->addWidget(addressEdit_, 1, 1, Qt::AlignLeft);
    connect(addressEdit_, &CHexEdit::editChange, this,
            [this] { hexEditCommitted(addressEdit_, nullptr); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Clicking OK must not take the focus from an address still being typed: leaving the field
    // would throw the typed digits away and set the breakpoint somewhere the user never asked.
    for (QAbstractButton* button : buttons->buttons()) button->setFocusPolicy(Qt::TabFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    typeCombo_->setFocus();
}

void CAddBreakpointDialog::accept() {
    if (addressEdit_->IsEditing()) {
        // OK stands for ENTER in the field: the address on show is the one the user means.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(addressEdit_, &enter);
    }
    type_ = typeCombo_->currentIndex();
    address_ = static_cast<std::uint16_t>(addressEdit_->GetValue());
    QDialog::accept();
}

}  // namespace quarvo
