// CQuarvoCPURegisterView: the processor's thirteen register pairs in hex edits and the flags of F
// as state labels; changes since the previous refresh in red while suspended, edits committed to
// the processor, and the flags dialog opened from a flag's name.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "ui/DocView.h"

class QLabel;

namespace quarvo {

class CColorLabel;
class CHexEdit;

class CQuarvoCPURegisterView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    static constexpr int kRegisterCount = 13;
    static constexpr int kFlagCount = 7;

    explicit CQuarvoCPURegisterView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void OnInitialUpdate() override;
    void OnUpdate(int hint) override;

    // The edit of a processor register (extension register index 0xF0-0xFC), for tests and tools.
    CHexEdit* registerEdit(std::uint8_t index) const;
    // The two state labels of flag row `row` (0 Sign ... 6 Carry): [0] bit set, [1] bit clear.
    CColorLabel* stateLabel(int row, int which) const { return states_[row][which]; }
    QLabel* nameLabel(int row) const { return names_[row]; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildForm();
    using Registers = std::array<std::uint16_t, kRegisterCount>;
    void loadCurrent();
    void readRegisters(Registers& into);
    void showRegisters(const Registers& values);
    void editChanged(int slot);
    void editFlags();

    // Per edit (in the order of the form): its register, cache slot = index - 0xF0.
    std::array<CHexEdit*, kRegisterCount> edits_{};
    std::array<QLabel*, kFlagCount> names_{};
    std::array<std::array<CColorLabel*, 2>, kFlagCount> states_{};
    Registers current_{};
    Registers previous_{};
};

}  // namespace quarvo
