// CFlagsEditDialog: the "CPU Flags Edit" dialog, one pair of radio buttons per flag of F; parity
// and overflow are one bit and move together.
#pragma once

#include <QDialog>
#include <cstdint>

class QRadioButton;

namespace quarvo {

class CFlagsEditDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CFlagsEditDialog(QWidget* parent = nullptr);

    // Before showing: checks the button of each pair that matches the byte.
    void SetFlags(std::uint8_t flags);
    // After OK: the checked buttons as a flags byte; bits 3 and 5 are always 0.
    std::uint8_t GetFlags() const { return flags_; }

    // A radio button by its control number (2311-2324).
    QRadioButton* button(int id) const;

    // OK: the byte is taken from the buttons.
    void accept() override;

  private:
    std::uint8_t flags_ = 0;
};

}  // namespace quarvo
