// CQuarvoCPUZXRView: the processor extension registers (first version: an empty window until the view is written).
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoCPUZXRView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoCPUZXRView(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumSize(320, 200);
    }
    QWidget* widget() override { return this; }
};

}  // namespace quarvo
