// CQuarvoVDPRegisterView: the video chip's 16 registers and 32 palette entries in hex edits,
// refreshed on every update with changes in red while suspended; commits go through the chip's
// extension registers and a refused value is reported.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CHexEdit;

class CQuarvoVDPRegisterView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    static constexpr int kRegisterCount = 16;
    static constexpr int kPaletteCount = 32;

    explicit CQuarvoVDPRegisterView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void OnInitialUpdate() override;
    void OnUpdate(int hint) override;

    CHexEdit* registerEdit(int n) const { return registers_[n]; }
    CHexEdit* paletteEdit(int n) const { return palette_[n]; }

  private:
    void buildForm();
    using Registers = std::array<std::uint16_t, kRegisterCount>;
    using Palette = std::array<std::uint16_t, kPaletteCount>;
    void loadCurrent();
    void readValues(Registers& registers, Palette& palette);
    void editChanged(CHexEdit* edit);

    std::array<CHexEdit*, kRegisterCount> registers_{};
    std::array<CHexEdit*, kPaletteCount> palette_{};
    Registers currentRegisters_{}, previousRegisters_{};
    Palette currentPalette_{}, previousPalette_{};
};

}  // namespace quarvo
