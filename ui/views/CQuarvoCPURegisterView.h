// CQuarvoCPURegisterView: the processor registers and flags (first version: an empty window until the view is written).
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoCPURegisterView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoCPURegisterView(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumSize(320, 200);
    }
    QWidget* widget() override { return this; }
};

}  // namespace quarvo
