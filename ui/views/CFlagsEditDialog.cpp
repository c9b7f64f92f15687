// The flags dialog: building the pairs, checking them from a byte, and the byte they make.
#include "ui/views/CFlagsEditDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvo {

namespace {

struct Pair {
    const char* group;
    std::uint8_t bit;
    int setId;
    const char* setText;
    int clearId;
    const char* clearText;
};
constexpr Pair kPairs[] = {
    {"Sign", 0x80, 2311, "Negative", 2312, "Positive"},
    {"Zero", 0x40, 2313, "Zero", 2314, "Non-Zero"},
    {"Auxiliary Carry", 0x10, 2315, "Carry", 2316, "No Carry"},
    {"Parity", 0x04, 2317, "Even", 2318, "Odd"},
    {"Overflow", 0x04, 2319, "Overflow", 2320, "No Overflow"},
    {"Subtraction", 0x02, 2321, "Subtraction", 2322, "Addition"},
    {"Carry", 0x01, 2323, "Carry", 2324, "No Carry"},
};
constexpr int kEven = 2317, kOdd = 2318, kOverflow = 2319, kNoOverflow = 2320;

}  // namespace

CFlagsEditDialog::CFlagsEditDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("1203"));
    setWindowTitle(QStringLiteral("CPU Flags Edit"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    constexpr int kColumns = 2;
    int n = 0;
    for (const Pair& pair : kPairs) {
        auto* box = new QGroupBox(QString::fromLatin1(pair.group), this);
        auto* row = new QHBoxLayout(box);
        // Each pair is exclusive on its own, apart from the other pairs.
        auto* group = new QButtonGroup(box);
        for (auto [id, text] :
             {std::pair{pair.setId, pair.setText}, std::pair{pair.clearId, pair.clearText}}) {
            auto* radio = new QRadioButton(QString::fromLatin1(text), box);
            radio->setObjectName(QString::number(id));
            group->addButton(radio, id);
            row->addWidget(radio);
        }
        grid->addWidget(box, n / kColumns, n % kColumns);
        ++n;
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Parity and overflow are the same bit: choosing one side of either pair chooses it in both.
    auto follow = [this](int from, int to) {
        connect(button(from), &QRadioButton::toggled, this, [this, to](bool on) {
            if (on) button(to)->setChecked(true);
        });
    };
    follow(kEven, kOverflow);
    follow(kOverflow, kEven);
    follow(kOdd, kNoOverflow);
    follow(kNoOverflow, kOdd);
    SetFlags(0);
}

QRadioButton* CFlagsEditDialog::button(int id) const {
    return findChild<QRadioButton*>(QString::number(id));
}

void CFlagsEditDialog::SetFlags(std::uint8_t flags) {
    flags_ = flags;
    for (const Pair& pair : kPairs) {
        button((flags & pair.bit) ? pair.setId : pair.clearId)->setChecked(true);
    }
}

void CFlagsEditDialog::accept() {
    std::uint8_t flags = 0;
    for (const Pair& pair : kPairs) {
        if (button(pair.setId)->isChecked()) flags |= pair.bit;
    }
    flags_ = flags;
    QDialog::accept();
}

}  // namespace quarvo
