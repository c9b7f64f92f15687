// CQuarvoBreakpointView: the breakpoint list (first version: an empty window until the view is written).
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoBreakpointView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoBreakpointView(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumSize(320, 200);
    }
    QWidget* widget() override { return this; }
    int GetBreakpointRowCount() const { return 0; }
    // Commands of the frame's dialog bar: Add, Remove, Remove All.
    void OnCommand(int id) { (void)id; }
};

}  // namespace quarvo
