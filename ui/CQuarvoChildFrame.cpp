// The child frames and their bars.
#include "ui/CQuarvoChildFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "machine/CartridgeSlot.h"
#include "ui/CHexEdit.h"
#include "ui/CQuarvoDocument.h"
#include "ui/Resources.h"
#include "ui/views/CQuarvoBreakpointView.h"
#include "ui/views/CQuarvoCPUMemoryView.h"
#include "ui/views/CQuarvoInstructionView.h"

namespace quarvo {

CQuarvoChildFrame::CQuarvoChildFrame() {
    setAttribute(Qt::WA_DeleteOnClose);
    body_ = new QWidget;
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setWidget(body_);
}

CQuarvoChildFrame::~CQuarvoChildFrame() = default;

bool CQuarvoChildFrame::OnCreate() {
    SetStatusText(QString());
    return true;
}

void CQuarvoChildFrame::setView(ViewBase* view, const QString& title) {
    view_ = view;
    view->frame_ = this;
    const int at = dialogBar_ ? 1 : 0;
    layout_->insertWidget(at, view->widget(), 1);
    body_->setFocusProxy(view->widget());
    // Each child keeps its template's title, not the document's file name.
    setWindowTitle(title);
}

CQuarvoDocument* CQuarvoChildFrame::GetActiveDocument() const {
    return view_ ? view_->GetDocument() : nullptr;
}

void CQuarvoChildFrame::closeEvent(QCloseEvent* event) {
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && view_ && view_->GetDocument()) {
        view_->GetDocument()->RemoveView(view_);
    }
}

void CQuarvoChildFrame::SetStatusText(const QString& text) {
    statusText_ = text;
    if (statusPane_) statusPane_->setText(text);
}

void CQuarvoChildFrame::updateCommandUI() {
    if (statusPane_) statusPane_->setText(statusText_);
}

QWidget* CQuarvoChildFrame::createDialogBar(int id) {
    dialogBar_ = new QWidget(body_);
    dialogBar_->setObjectName(QString::number(id));
    auto* row = new QHBoxLayout(dialogBar_);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);
    layout_->insertWidget(0, dialogBar_);
    return dialogBar_;
}

QStatusBar* CQuarvoChildFrame::createStatusBar() {
    statusBar_ = new QStatusBar(body_);
    statusBar_->setSizeGripEnabled(false);
    statusPane_ = new QLabel(statusBar_);
    statusPane_->setObjectName(QString::number(res::ID_INDICATOR_STATUS));
    statusPane_->setFrameStyle(QFrame::NoFrame);
    statusBar_->addWidget(statusPane_, 1);
    layout_->addWidget(statusBar_);
    return statusBar_;
}

QLabel* CQuarvoChildFrame::addStatusPane(int id, const QString& sizingText) {
    auto* pane = new QLabel(statusBar_);
    pane->setObjectName(QString::number(id));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(sizingText) + 8);
    statusBar_->addPermanentWidget(pane);
    return pane;
}

// ---- Screen ------------------------------------------------------------------------------------

bool CQuarvoScreenFrame::OnCreate() {
    if (!CQuarvoChildFrame::OnCreate()) return false;
    // No thick border: the picture is shown 1:1 and the frame cannot be resized.
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    return true;
}

CQuarvoScreenFrame::~CQuarvoScreenFrame() {
    // A view out on the whole screen is no child of the frame: taken back, it goes with it.
    if (view_ && !body_->isAncestorOf(view_->widget())) {
        view_->widget()->hide();
        view_->widget()->setParent(body_);
    }
}

void CQuarvoScreenFrame::detachView() {
    // The frame must not keep pointing its focus at a widget that is now a window of its own.
    body_->setFocusProxy(nullptr);
}

void CQuarvoScreenFrame::fitToView() {
    // Free first, so a smaller zoom can shrink the frame again.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    body_->setMinimumSize(0, 0);
    body_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    body_->adjustSize();
    body_->setFixedSize(body_->sizeHint());
    adjustSize();
    setFixedSize(sizeHint());
}

void CQuarvoScreenFrame::reattachView() {
    if (!view_) return;
    layout_->insertWidget(0, view_->widget(), 1);
    body_->setFocusProxy(view_->widget());
}

// ---- Register ----------------------------------------------------------------------------------

bool CQuarvoRegisterFrame::OnCreate() {
    if (!CQuarvoChildFrame::OnCreate()) return false;
    return createStatusBar() != nullptr;
}

std::function<const SymbolTable*()> CQuarvoChildFrame::labelSource() {
    return [this]() -> const SymbolTable* {
        CQuarvoDocument* document = GetActiveDocument();
        return document ? &document->core().symbols() : nullptr;
    };
}

// ---- Memory ------------------------------------------------------------------------------------

bool CQuarvoMemoryFrame::OnCreate() {
    if (!CQuarvoChildFrame::OnCreate()) return false;
    QWidget* bar = createDialogBar(res::IDD_MEMORY_BAR);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addWidget(new QLabel(QStringLiteral("Go To:"), bar));
    goTo_ = new CHexEdit(bar, res::IDC_MEMORY_GOTO);
    goTo_->SetDigits(4);
    goTo_->SetValue(0);
    goTo_->setLabelSource(labelSource());
    // Room for a label name as well as four digits.
    goTo_->setFixedWidth(goTo_->fontMetrics().horizontalAdvance(QStringLiteral("update_player")) +
                         12);
    row->addWidget(goTo_);
    width_ = new QComboBox(bar);
    width_->setObjectName(QString::number(res::IDC_MEMORY_WIDTH));
    width_->addItems({QStringLiteral("BYTE Width"), QStringLiteral("WORD Width")});
    width_->setCurrentIndex(0);
    row->addWidget(width_);
    ascii_ = new QCheckBox(QStringLiteral("Display ASCII"), bar);
    ascii_->setObjectName(QString::number(res::IDC_DISPLAY_ASCII));
    row->addWidget(ascii_);
    row->addStretch(1);

    createStatusBar();
    const int panes[3] = {res::ID_INDICATOR_PF0R, res::ID_INDICATOR_PF1R, res::ID_INDICATOR_PF2R};
    for (int i = 0; i < 3; ++i)
        pageFrames_[i] = addStatusPane(panes[i], QStringLiteral(" PF0R=0x00"));

    connect(goTo_, &CHexEdit::editChange, this, [this] {
        if (!hexEditCommitted(goTo_, this)) return;
        if (auto* view = dynamic_cast<CQuarvoCPUMemoryView*>(view_)) view->GoTo(goTo_->GetValue());
    });
    connect(width_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (auto* view = dynamic_cast<CQuarvoCPUMemoryView*>(view_)) view->SetWordMode(index);
    });
    connect(ascii_, &QCheckBox::clicked, this, [this](bool checked) {
        if (auto* view = dynamic_cast<CQuarvoCPUMemoryView*>(view_)) {
            view->SetCharacterColumn(checked);
        }
    });
    return true;
}

void CQuarvoMemoryFrame::SetGoToAddress(std::uint32_t address) {
    // Never under the user's fingers: an edit in progress keeps its text.
    if (goTo_ && !goTo_->IsEditing()) goTo_->SetValue(address & 0xFFFF);
}

void CQuarvoMemoryFrame::updateCommandUI() {
    CQuarvoChildFrame::updateCommandUI();
    CQuarvoDocument* document = GetActiveDocument();
    if (!document) return;
    const std::uint8_t registers[3] = {CartridgeSlot::kPf0r, CartridgeSlot::kPf1r,
                                       CartridgeSlot::kPf2r};
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t value = document->peekRegister(ZxrDevice::cartridgeSlot, registers[i]);
        pageFrames_[i]->setText(
            QStringLiteral("PF%1R = 0x%2")
                .arg(i)
                .arg(QString::number(value & 0xFF, 16).toUpper(), 2, QChar(u'0')));
    }
}

// ---- Instruction -------------------------------------------------------------------------------

bool CQuarvoInstructionFrame::OnCreate() {
    if (!CQuarvoChildFrame::OnCreate()) return false;
    QWidget* bar = createDialogBar(res::IDD_INSTRUCTION_BAR);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addWidget(new QLabel(QStringLiteral("Go To:"), bar));
    goTo_ = new CHexEdit(bar, res::IDC_INSTRUCTION_GOTO);
    goTo_->SetDigits(4);
    goTo_->SetValue(0);
    goTo_->setLabelSource(labelSource());
    // Room for a label name as well as four digits.
    goTo_->setFixedWidth(goTo_->fontMetrics().horizontalAdvance(QStringLiteral("update_player")) +
                         12);
    row->addWidget(goTo_);
    trackPc_ = new QCheckBox(QStringLiteral("Track PC"), bar);
    trackPc_->setObjectName(QString::number(res::IDC_TRACK_PC));
    trackPc_->setChecked(true);
    row->addWidget(trackPc_);
    expand_ = new QCheckBox(QStringLiteral("Expand Listing"), bar);
    expand_->setObjectName(QString::number(res::IDC_EXPAND_LISTING));
    row->addWidget(expand_);
    showSource_ = new QCheckBox(QStringLiteral("Show Source"), bar);
    showSource_->setObjectName(QString::number(res::IDC_SHOW_SOURCE));
    showSource_->setChecked(CQuarvoInstructionView::showSourceSetting());
    row->addWidget(showSource_);
    row->addStretch(1);
    createStatusBar();

    connect(goTo_, &CHexEdit::editChange, this, [this] {
        if (!hexEditCommitted(goTo_, this)) return;
        if (auto* view = dynamic_cast<CQuarvoInstructionView*>(view_)) {
            view->GoTo(goTo_->GetValue());
        }
    });
    connect(trackPc_, &QCheckBox::clicked, this, [this](bool checked) {
        if (auto* view = dynamic_cast<CQuarvoInstructionView*>(view_)) view->SetTrackPC(checked);
    });
    connect(expand_, &QCheckBox::clicked, this, [this](bool checked) {
        if (auto* view = dynamic_cast<CQuarvoInstructionView*>(view_)) view->SetExpanded(checked);
    });
    connect(showSource_, &QCheckBox::clicked, this, [this](bool checked) {
        if (auto* view = dynamic_cast<CQuarvoInstructionView*>(view_)) view->SetShowSource(checked);
    });
    return true;
}

void CQuarvoInstructionFrame::SetGoToAddress(std::uint32_t address) {
    if (goTo_ && !goTo_->IsEditing()) goTo_->SetValue(address & 0xFFFF);
}

// ---- Breakpoints -------------------------------------------------------------------------------

bool CQuarvoBreakpointFrame::OnCreate() {
    QWidget* bar = createDialogBar(res::IDD_BREAKPOINT_BAR);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    auto makeButton = [&](const QString& text, int id) {
        auto* button = new QPushButton(text, bar);
        button->setObjectName(QString::number(id));
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (auto* view = dynamic_cast<CQuarvoBreakpointView*>(view_)) view->OnCommand(id);
            updateCommandUI();
        });
        return button;
    };
    add_ = makeButton(QStringLiteral("A&dd"), res::IDC_BREAKPOINT_ADD);
    remove_ = makeButton(QStringLiteral("&Remove"), res::IDC_BREAKPOINT_REMOVE);
    removeAll_ = makeButton(QStringLiteral("Remove &All"), res::IDC_BREAKPOINT_REMOVE_ALL);
    row->addStretch(1);
    return true;
}

void CQuarvoBreakpointFrame::updateCommandUI() {
    auto* view = dynamic_cast<CQuarvoBreakpointView*>(view_);
    const bool listed = view && view->GetBreakpointRowCount() > 0;
    remove_->setEnabled(listed);
    removeAll_->setEnabled(listed);
}

}  // namespace quarvo
