// LevelGrid: the black panel with the 32 x 28 level cells, painted as one widget.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "editor/core/LevelStore.h"

namespace kubbo {

// What one cell shows; the colour names follow what the user sees.
enum class CellLook { White, Red, Green, Blue, Black };

class LevelGrid : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPitchX = 25;
    static constexpr int kPitchY = 15;
    static constexpr int kCellWidth = 24;
    static constexpr int kCellHeight = 14;

    explicit LevelGrid(QWidget* parent = nullptr);

    // Position of cell i inside the panel, in pixels.
    static QRect cellRect(int index);
    // Cell under a point of the panel, or -1 on a grid line or outside the cells.
    static int cellAt(QPoint point);

    // Sets every cell at once and repaints; captions longer than a cell are still drawn centred.
    void setCells(const std::array<CellLook, kCellCount>& looks,
                  const std::array<QString, kCellCount>& captions);
    CellLook look(int index) const { return looks_.at(index); }
    const QString& caption(int index) const { return captions_.at(index); }

    QSize sizeHint() const override { return {801, 420}; }

  signals:
    void cellClicked(int index);
    // A drag over cells: the pressed cell and each cell entered are clicked between the two.
    void strokeStarted();
    void strokeEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int pressedCell_ = -1;  // a click is a press and a release on the same cell
    int lastCell_ = -1;     // during a drag, the cell clicked last
    bool stroking_ = false;
    std::array<CellLook, kCellCount> looks_;
    std::array<QString, kCellCount> captions_;
};

// The colour a cell look is painted in.
QColor cellColour(CellLook look);

}  // namespace kubbo
