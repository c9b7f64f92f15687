// CQuarvoCPUMemoryView: the processor's 64 KB as it sees it, 16 bytes a line, as bytes or words,
// with an optional character column; scrolls by lines and tells its frame the top line's address.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <array>
#include <cstdint>

#include "ui/DocView.h"
#include "ui/views/RowTextCache.h"

namespace quarvo {

class MachineReader;

class CQuarvoCPUMemoryView : public QAbstractScrollArea, public ViewBase {
    Q_OBJECT
  public:
    static constexpr int kBytesPerLine = 16;
    static constexpr int kLineCount = 0x10000 / kBytesPerLine;

    explicit CQuarvoCPUMemoryView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void OnInitialUpdate() override;
    void OnUpdate(int hint) override;

    // Puts the line of `address` at the top (as far as the end of memory allows).
    void GoTo(std::uint32_t address);
    // 0 bytes, 1 words (the index of the width combo box).
    void SetWordMode(int index);
    void SetCharacterColumn(bool flag);

    int topLine() const;
    // Whole lines that fit in the window.
    int visibleLines() const { return visibleLines_; }
    bool wordMode() const { return wordMode_; }
    bool characterColumn() const { return characterColumn_; }
    // Line `line` as it is drawn, each piece at its character column.
    QString lineText(int line);
    // The rows' prepared texts; a refresh lays out and repaints only the rows that changed.
    const RowTextCache& rows() const { return rows_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Address, 16 bytes or 8 words, separator, character column, each at its column.
    static constexpr int kLineColumns = 60 + kBytesPerLine + 1;
    using LineText = std::array<char, kLineColumns>;
    void layoutLine(int line, MachineReader& reader, LineText& text) const;
    void updateScrollBars();
    int textWidth() const;
    void showTopAddress();

    QFont font_;
    double charAdvance_ = 8;
    int lineHeight_ = 16;
    int ascent_ = 12;
    int visibleLines_ = 0;
    bool wordMode_ = false;
    bool characterColumn_ = false;
    RowTextCache rows_;
};

}  // namespace quarvo
