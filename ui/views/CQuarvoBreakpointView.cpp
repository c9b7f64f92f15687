// The breakpoint list: memory breakpoints (read, write, execute) and port breakpoints (in, out),
// read from the processor's attribute maps through its extension registers.
#include "ui/views/CQuarvoBreakpointView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <vector>

#include "debug/Breakpoints.h"
#include "machine/Machine.h"
#include "machine/ZxrCommon.h"
#include "machine/ZxrMap.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/CQuarvoDocument.h"
#include "ui/Resources.h"
#include "ui/platform/MessageBox.h"
#include "ui/views/CAddBreakpointDialog.h"

namespace quarvo {

namespace {

// DSUR bits the processor sets when the memory or the port attribute map changes.
constexpr std::uint16_t kMemoryMapChanged = 0x0100;
constexpr std::uint16_t kPortMapChanged = 0x1000;

struct BreakpointRow {
    QString address;
    QString type;
    int value = -1;  // the address or port; -1 for the "No Breakpoints" row
};

QString memoryTypeText(MemoryBreakpointKind kind) {
    switch (kind) {
        case MemoryBreakpointKind::read:
            return QStringLiteral("Memory Read");
        case MemoryBreakpointKind::write:
            return QStringLiteral("Memory Write");
        case MemoryBreakpointKind::execute:
            break;
    }
    return QStringLiteral("Memory Execute");
}

QString hex(unsigned value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QChar(u'0')).toUpper();
}

// Memory breakpoints by ascending address (read, write, execute), then port breakpoints by
// ascending port (in, out). Both selections are put back as they were.
std::vector<BreakpointRow> readBreakpoints(Processor& cpu) {
    using namespace zxr::cpu;
    std::vector<BreakpointRow> rows;
    enumerateMemoryBreakpoints(cpu, [&](std::uint16_t address, MemoryBreakpointKind kind) {
        rows.push_back({hex(address, 4), memoryTypeText(kind), address});
    });
    std::uint16_t savedPort = 0;
    const bool haveSaved = cpu.readZxr(kPaar, savedPort);
    for (std::uint16_t port = 0; port <= 0xFF; ++port) {
        std::uint16_t attributes = 0;
        if (!cpu.writeZxr(kPaar, port) || !cpu.readZxr(kPadr, attributes)) continue;
        if (attributes & attributeBit(PortBreakpointDirection::input)) {
            rows.push_back({hex(port, 2), QStringLiteral("Port In"), port});
        }
        if (attributes & attributeBit(PortBreakpointDirection::output)) {
            rows.push_back({hex(port, 2), QStringLiteral("Port Out"), port});
        }
    }
    if (haveSaved) cpu.writeZxr(kPaar, savedPort);
    return rows;
}

// Clears the in and out bits of every port (the other bits stay), then selects port 0.
void removeAllPortBreakpoints(Processor& cpu) {
    using namespace zxr::cpu;
    const std::uint16_t bits = attributeBit(PortBreakpointDirection::input) |
                               attributeBit(PortBreakpointDirection::output);
    for (std::uint16_t port = 0; port <= 0xFF; ++port) {
        std::uint16_t attributes = 0;
        if (!cpu.writeZxr(kPaar, port) || !cpu.readZxr(kPadr, attributes)) continue;
        if (attributes & bits) cpu.writeZxr(kPadr, static_cast<std::uint16_t>(attributes & ~bits));
    }
    cpu.writeZxr(kPaar, 0);
}

}  // namespace

// The list's rows; each breakpoint row carries its address (or port) as item data.
class BreakpointListModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<BreakpointRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
        const BreakpointRow& row = rows_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) return index.column() == 0 ? row.address : row.type;
        if (role == Qt::UserRole && row.value >= 0) return row.value;
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringLiteral("Address") : QStringLiteral("Type");
    }

    const BreakpointRow* row(int index) const {
        if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
        return &rows_[static_cast<std::size_t>(index)];
    }

  private:
    std::vector<BreakpointRow> rows_;
};

CQuarvoBreakpointView::CQuarvoBreakpointView(QWidget* parent)
    : QTreeView(parent), model_(new BreakpointListModel(this)) {
    setModel(model_);
    // A report list: no tree decoration, whole rows selected, fixed column widths.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be chosen for Remove.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(0, 128);
    setColumnWidth(1, 256);
    setMinimumSize(400, 200);
}

CQuarvoBreakpointView::~CQuarvoBreakpointView() = default;

void CQuarvoBreakpointView::OnInitialUpdate() {
    // The first picture is taken whatever DSUR says: an earlier breakpoint window may have
    // consumed the change bits already.
    rebuild(true);
}

void CQuarvoBreakpointView::OnUpdate(int) {
    rebuild(false);
}

bool CQuarvoBreakpointView::rebuild(bool always) {
    CQuarvoDocument* document = GetDocument();
    if (!document) return false;
    bool changed = false;
    std::vector<BreakpointRow> rows;
    // DSUR is read where the walk runs: on a running machine the worker's snapshot may not show
    // yet a change made between two frames. The walk's tens of thousands of register accesses
    // then happen on the worker, between two frames, never alongside it.
    const bool done = document->modify([&](Machine& m) {
        Processor& cpu = m.processor();
        std::uint16_t dsur = 0;
        const bool haveDsur = cpu.readZxr(zxr::kDsur, dsur);
        changed = always || !haveDsur || (dsur & (kMemoryMapChanged | kPortMapChanged)) != 0;
        if (!changed) return;
        rows = readBreakpoints(cpu);
        if (haveDsur) {
            cpu.writeZxr(zxr::kDsur,
                         static_cast<std::uint16_t>(dsur & ~(kMemoryMapChanged | kPortMapChanged)));
        }
    });
    // Not reached in time: the change bits are still set, so the next update tries again.
    if (!done || !changed) return false;
    rowCount_ = static_cast<int>(rows.size());
    if (rows.empty()) rows.push_back({QStringLiteral("No Breakpoints"), QString(), -1});
    model_->setRows(std::move(rows));
    if (CQuarvoChildFrame* frame = GetParentFrame()) frame->updateCommandUI();
    return true;
}

void CQuarvoBreakpointView::OnRemove() {
    CQuarvoDocument* document = GetDocument();
    if (!document) return;
    // Each selected row clears its own bit of its address or port; other bits stay.
    struct Removal {
        bool port;
        std::uint16_t at;
        std::uint16_t bit;
    };
    std::vector<Removal> removals;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const BreakpointRow* row = model_->row(index.row());
        if (!row || row->value < 0) continue;
        const auto at = static_cast<std::uint16_t>(row->value);
        if (row->type == memoryTypeText(MemoryBreakpointKind::read)) {
            removals.push_back({false, at, kAttributeRead});
        } else if (row->type == memoryTypeText(MemoryBreakpointKind::write)) {
            removals.push_back({false, at, kAttributeWrite});
        } else if (row->type == memoryTypeText(MemoryBreakpointKind::execute)) {
            removals.push_back({false, at, kAttributeExecute});
        } else if (row->type == QStringLiteral("Port In")) {
            removals.push_back({true, at, attributeBit(PortBreakpointDirection::input)});
        } else if (row->type == QStringLiteral("Port Out")) {
            removals.push_back({true, at, attributeBit(PortBreakpointDirection::output)});
        }
    }
    if (removals.empty()) return;
    document->modify([&](Machine& m) {
        using namespace zxr::cpu;
        Processor& cpu = m.processor();
        for (const Removal& r : removals) {
            std::uint16_t attributes = 0;
            const std::uint8_t select = r.port ? kPaar : kMaar;
            const std::uint8_t data = r.port ? kPadr : kMadr;
            std::uint16_t saved = 0;
            const bool haveSaved = cpu.readZxr(select, saved);
            if (cpu.writeZxr(select, r.at) && cpu.readZxr(data, attributes))
                cpu.writeZxr(data, static_cast<std::uint16_t>(attributes & ~r.bit));
            if (haveSaved) cpu.writeZxr(select, saved);
        }
    });
    document->UpdateViews(HINT_STATE_CHANGED);
}

void CQuarvoBreakpointView::OnCommand(int id) {
    switch (id) {
        case res::IDC_BREAKPOINT_ADD:
            OnAdd();
            break;
        case res::IDC_BREAKPOINT_REMOVE:
            OnRemove();
            break;
        case res::IDC_BREAKPOINT_REMOVE_ALL:
            OnRemoveAll();
            break;
        default:
            break;
    }
}

void CQuarvoBreakpointView::OnAdd() {
    CQuarvoDocument* document = GetDocument();
    if (!document) return;
    CAddBreakpointDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const int type = dialog.GetType();
    const std::uint16_t address = dialog.GetAddress();
    const bool port =
        type == CAddBreakpointDialog::kPortIn || type == CAddBreakpointDialog::kPortOut;
    if (port && address > 0xFF) {
        showMessage(QStringLiteral("Port numbers run from 0000 to 00FF."));
        return;
    }
    document->modify([&](Machine& m) {
        Processor& cpu = m.processor();
        switch (type) {
            case CAddBreakpointDialog::kMemoryRead:
                addMemoryBreakpoint(cpu, MemoryBreakpointKind::read, address);
                break;
            case CAddBreakpointDialog::kMemoryWrite:
                addMemoryBreakpoint(cpu, MemoryBreakpointKind::write, address);
                break;
            case CAddBreakpointDialog::kMemoryExecute:
                addMemoryBreakpoint(cpu, MemoryBreakpointKind::execute, address);
                break;
            case CAddBreakpointDialog::kPortIn:
                addPortBreakpoint(cpu, PortBreakpointDirection::input, address);
                break;
            case CAddBreakpointDialog::kPortOut:
                addPortBreakpoint(cpu, PortBreakpointDirection::output, address);
                break;
            default:
                break;
        }
    });
    document->UpdateViews(HINT_STATE_CHANGED);
}

void CQuarvoBreakpointView::OnRemoveAll() {
    CQuarvoDocument* document = GetDocument();
    if (!document) return;
    document->modify([](Machine& m) {
        // Ports first, so the memory walk's last word leaves MAAR at 0.
        removeAllPortBreakpoints(m.processor());
        removeAllMemoryBreakpoints(m.processor());
    });
    document->UpdateViews(HINT_STATE_CHANGED);
}

}  // namespace quarvo
