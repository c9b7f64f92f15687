// The game screen: presents the worker's last finished picture 1:1 in a 256 x 192 client area with
// a two-pixel sunken edge, and turns the keyboard into the joypad while it has the focus.
#pragma once

#include <QFrame>
#include <cstdint>
#include <cstdio>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoScreenView : public QFrame, public ViewBase {
    Q_OBJECT
  public:
    static constexpr int kEdge = 2;

    explicit CQuarvoScreenView(QWidget* parent = nullptr);
    ~CQuarvoScreenView() override;

    QWidget* widget() override { return this; }
    void OnInitialUpdate() override;
    // Document hints do not repaint the picture: only the worker's frames and painting do.
    void OnUpdate(int) override {}

    // The number of the last picture painted (0 before the first).
    std::uint64_t paintedFrame() const { return paintedFrame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    std::uint64_t paintedFrame_ = 0;
};

}  // namespace quarvo
