// CQuarvoBreakpointView: the processor's breakpoints as a two-column list ("Address", "Type"),
// rebuilt from the attribute maps whenever the processor says they changed, and the dialog bar's
// Add, Remove and Remove All.
#pragma once

#include <QTreeView>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class BreakpointListModel;

class CQuarvoBreakpointView : public QTreeView, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoBreakpointView(QWidget* parent = nullptr);
    ~CQuarvoBreakpointView() override;

    QWidget* widget() override { return this; }
    void OnInitialUpdate() override;
    void OnUpdate(int hint) override;

    // Rows that are breakpoints (0 while the list shows "No Breakpoints").
    int GetBreakpointRowCount() const { return rowCount_; }
    // Commands of the frame's dialog bar: Add (2711), Remove (2712), Remove All (2713).
    void OnCommand(int id);

  private:
    // Reads both attribute maps into the list when the processor says one changed (or always);
    // false when the list was left as it was.
    bool rebuild(bool always);
    void OnAdd();
    // Removes the selected breakpoints (there is no "Not supported" message any more).
    void OnRemove();
    void OnRemoveAll();

    BreakpointListModel* model_;
    int rowCount_ = 0;
};

}  // namespace quarvo
