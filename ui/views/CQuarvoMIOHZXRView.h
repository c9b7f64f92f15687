// CQuarvoMIOHZXRView: the hub extension registers (first version: an empty window until the view is written).
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoMIOHZXRView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoMIOHZXRView(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumSize(320, 200);
    }
    QWidget* widget() override { return this; }
};

}  // namespace quarvo
