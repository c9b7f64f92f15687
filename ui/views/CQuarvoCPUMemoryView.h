// CQuarvoCPUMemoryView: the processor memory dump (first version: an empty window until the view is written).
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoCPUMemoryView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoCPUMemoryView(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumSize(320, 200);
    }
    QWidget* widget() override { return this; }
    void GoTo(std::uint32_t address) { (void)address; }
    void SetWordMode(int index) { (void)index; }
    void SetCharacterColumn(bool flag) { (void)flag; }
};

}  // namespace quarvo
