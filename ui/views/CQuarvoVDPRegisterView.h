// CQuarvoVDPRegisterView: the video chip registers and palette (first version: an empty window until the view is written).
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoVDPRegisterView : public QWidget, public ViewBase {
    Q_OBJECT
  public:
    explicit CQuarvoVDPRegisterView(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumSize(320, 200);
    }
    QWidget* widget() override { return this; }
};

}  // namespace quarvo
