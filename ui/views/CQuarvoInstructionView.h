// CQuarvoInstructionView: the instruction listing (first version: an empty window until the view is written).
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoInstructionView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoInstructionView(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumSize(320, 200);
    }
    QWidget* widget() override { return this; }
    void GoTo(std::uint32_t address) { (void)address; }
    void SetTrackPC(bool flag) { (void)flag; }
    void SetExpanded(bool flag) { (void)flag; }
};

}  // namespace quarvo
