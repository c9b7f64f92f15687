// CQuarvoVDPMemoryView: the video chip's 16 KB of video memory, 16 bytes a line, scrolled by
// pixels; a line the chip refuses to read shows 41 in every byte.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>

#include "ui/DocView.h"
#include "ui/views/RowTextCache.h"

namespace quarvo {

class MachineReader;

class CQuarvoVDPMemoryView : public QAbstractScrollArea, public ViewBase {
    Q_OBJECT
  public:
    static constexpr int kBytesPerLine = 16;
    static constexpr int kLineCount = 0x4000 / kBytesPerLine;

    explicit CQuarvoVDPMemoryView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void OnInitialUpdate() override;
    void OnUpdate(int hint) override;

    // The text of line `line` as drawn.
    static QString lineText(MachineReader& reader, int line);
    // The first line in the window (wholly or partly shown) and the last one.
    int firstVisibleLine() const;
    int lastVisibleLine() const;
    int lineHeight() const { return lineHeight_; }
    // Scrolls so that the line holding `address` is the first one shown.
    void showAddress(std::uint16_t address);

    QSize sizeHint() const override;
    // The rows' prepared texts; a refresh lays out and repaints only the rows that changed.
    const RowTextCache& rows() const { return rows_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void updateScrollBars();

    QFont font_;
    int charWidth_ = 8;
    int lineHeight_ = 16;
    int ascent_ = 12;
    RowTextCache rows_;
};

}  // namespace quarvo
