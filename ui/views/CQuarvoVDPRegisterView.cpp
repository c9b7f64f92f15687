// The video chip register view: the form, the refresh and the commits.
#include "ui/views/CQuarvoVDPRegisterView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "machine/Machine.h"
#include "machine/VideoDisplayProcessor.h"
#include "machine/ZxrCommon.h"
#include "ui/CHexEdit.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/CQuarvoDocument.h"
#include "ui/platform/MessageBox.h"
#include "ui/views/DataViewStyle.h"

namespace quarvo {

namespace {

constexpr int kFirstRegisterId = 3330;
constexpr int kFirstPaletteId = 3350;
constexpr int kPaletteRows = 8;
constexpr std::uint16_t kDsurRegistersChanged = 0x0001;

QString hex2(int n) {
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

CQuarvoVDPRegisterView::CQuarvoVDPRegisterView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("1236"));
    buildForm();
}

void CQuarvoVDPRegisterView::buildForm() {
    // The groups keep their natural size at the top left of a larger window.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(7, 7, 7, 7);
    auto* row = new QHBoxLayout;
    row->setSpacing(7);
    outer->addLayout(row);
    outer->addStretch(1);
    const QFont font = registerViewFont();

    auto* registers = new QGroupBox(QStringLiteral("VDP Registers"), this);
    auto* grid = new QGridLayout(registers);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    for (int n = 0; n < kRegisterCount; ++n) {
        auto* edit = new CHexEdit(registers, kFirstRegisterId + n);
        edit->setFont(font);
        edit->SetDigits(2);
        fitHexEdit(*edit);
        registers_[n] = edit;
        const bool left = n < kRegisterCount / 2;
        const int gridRow = n % (kRegisterCount / 2);
        if (left) {
            auto* label = new QLabel(QStringLiteral("Reg 0x%1:").arg(hex2(n)), registers);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, gridRow, 0);
            grid->addWidget(edit, gridRow, 1);
        } else {
            grid->addWidget(edit, gridRow, 3);
            grid->addWidget(new QLabel(QStringLiteral(":Reg 0x%1").arg(hex2(n)), registers),
                            gridRow, 4);
        }
        connect(edit, &CHexEdit::editChange, this, [this, edit] { editChanged(edit); });
    }
    grid->setColumnMinimumWidth(2, 12);
    grid->setRowStretch(kRegisterCount / 2, 1);
    row->addWidget(registers);

    auto* palette = new QGroupBox(QStringLiteral("VDP Palette"), this);
    auto* paletteGrid = new QGridLayout(palette);
    paletteGrid->setHorizontalSpacing(8);
    paletteGrid->setVerticalSpacing(3);
    for (int n = 0; n < kPaletteCount; ++n) {
        auto* edit = new CHexEdit(palette, kFirstPaletteId + n);
        edit->setFont(font);
        edit->SetDigits(4);
        fitHexEdit(*edit);
        edit->setToolTip(QStringLiteral("Palette entry 0x%1").arg(hex2(n)));
        palette_[n] = edit;
        paletteGrid->addWidget(edit, n % kPaletteRows, n / kPaletteRows);
        connect(edit, &CHexEdit::editChange, this, [this, edit] { editChanged(edit); });
    }
    paletteGrid->setRowStretch(kPaletteRows, 1);
    row->addWidget(palette);
    row->addStretch(1);
}

void CQuarvoVDPRegisterView::OnInitialUpdate() {
    if (CQuarvoChildFrame* frame = GetParentFrame()) fitFrameToForm(*frame);
    OnUpdate(HINT_RESET);
}

void CQuarvoVDPRegisterView::loadCurrent() {
    readValues(currentRegisters_, currentPalette_);
}

void CQuarvoVDPRegisterView::readValues(Registers& registers, Palette& palette) {
    MachineReader& reader = GetDocument()->reader();
    for (int n = 0; n < kRegisterCount; ++n) {
        std::uint16_t value = 0;
        const auto index = static_cast<std::uint8_t>(VideoDisplayProcessor::kRegisterBase + n);
        if (reader.readZxr(ZxrDevice::video, index, value)) registers[n] = value;
    }
    for (int n = 0; n < kPaletteCount; ++n) {
        std::uint16_t value = 0;
        const auto index = static_cast<std::uint8_t>(VideoDisplayProcessor::kCramBase + n);
        if (reader.readZxr(ZxrDevice::video, index, value)) palette[n] = value;
    }
}

void CQuarvoVDPRegisterView::OnUpdate(int hint) {
    CQuarvoDocument* document = GetDocument();
    if (!document) return;
    const bool running = document->IsRunning();
    const QColor red(255, 0, 0);
    const QColor normal = CHexEdit::windowTextColour();
    auto refresh = [&](CHexEdit* edit, std::uint16_t current, std::uint16_t previous) {
        // Making a field read-only ends its edit (the typed digits are then replaced); one still in
        // progress keeps the user's digits.
        const bool wasEditing = edit->IsEditing();
        showReadOnly(*edit, running);
        if (edit->IsEditing()) return;
        if (wasEditing) edit->SetValue(current);
        showValue(*edit, current);
        showColour(*edit, !running && current != previous ? red : normal);
    };
    auto refreshAll = [&](const Registers& registers, const Palette& palette) {
        for (int n = 0; n < kRegisterCount; ++n) {
            refresh(registers_[n], registers[n] & 0xFF, previousRegisters_[n] & 0xFF);
        }
        for (int n = 0; n < kPaletteCount; ++n)
            refresh(palette_[n], palette[n], previousPalette_[n]);
    };

    if (hint == HINT_LIVE) {
        // The values of the moment, unmarked (running); the caches keep the values before Go,
        // which the refresh at the stop marks against.
        if (!running) return;
        Registers registers = currentRegisters_;
        Palette palette = currentPalette_;
        readValues(registers, palette);
        refreshAll(registers, palette);
        return;
    }

    MachineReader& reader = document->reader();
    std::uint16_t dsur = 0;
    reader.readZxr(ZxrDevice::video, zxr::kDsur, dsur);
    if (hint != HINT_STATE_CHANGED) loadCurrent();
    // The chip's flag is cleared for others' sake; this view refreshes whatever it says.
    if (reader.live()) {
        const std::uint16_t cleared = dsur & ~kDsurRegistersChanged;
        document->modify(
            [cleared](Machine& m) { m.videoDisplayProcessor().writeZxr(zxr::kDsur, cleared); });
    }
    previousRegisters_ = currentRegisters_;
    previousPalette_ = currentPalette_;
    loadCurrent();
    refreshAll(currentRegisters_, currentPalette_);
}

void CQuarvoVDPRegisterView::editChanged(CHexEdit* edit) {
    if (!hexEditCommitted(edit, GetParentFrame())) return;
    CQuarvoDocument* document = GetDocument();
    if (!document || document->IsRunning()) return;
    const int id = edit->id();
    const bool isRegister = id < kFirstPaletteId;
    const int n = isRegister ? id - kFirstRegisterId : id - kFirstPaletteId;
    const auto index =
        static_cast<std::uint8_t>(isRegister ? VideoDisplayProcessor::kRegisterBase + n
                                             : VideoDisplayProcessor::kCramBase + n);
    const auto value = static_cast<std::uint16_t>(edit->GetValue());
    bool accepted = false;
    document->modify(
        [&](Machine& m) { accepted = m.videoDisplayProcessor().writeZxr(index, value); });
    if (accepted) {
        std::uint16_t& current = isRegister ? currentRegisters_[n] : currentPalette_[n];
        std::uint16_t& previous = isRegister ? previousRegisters_[n] : previousPalette_[n];
        previous = current;
        current = value;
    } else {
        showMessage(QStringLiteral("ZXR Write Error"));
    }
    document->UpdateViews(HINT_STATE_CHANGED);
}

}  // namespace quarvo
