// CAddBreakpointDialog: "Add Breakpoint", the kind of breakpoint and its address.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;

namespace quarvo {

class CHexEdit;

class CAddBreakpointDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int IDC_ADDRESS = 2211;
    static constexpr int IDC_TYPE = 2212;
    // The kinds in the order of the list.
    enum Type { kMemoryRead, kMemoryWrite, kMemoryExecute, kPortIn, kPortOut };

    explicit CAddBreakpointDialog(QWidget* parent = nullptr);

    // Valid after OK.
    int GetType() const { return type_; }
    std::uint16_t GetAddress() const { return address_; }

    CHexEdit* addressEdit() const { return addressEdit_; }
    QComboBox* typeCombo() const { return typeCombo_; }

    void accept() override;

  private:
    int type_ = 0;
    std::uint16_t address_ = 0;
    CHexEdit* addressEdit_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
};

}  // namespace quarvo
