// LevelGrid: paints the 896 level cells on black and turns clicks into cell indices.
#include "editor/app/LevelGrid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace kubbo {

// Draws the level as a grid of coloured, captioned cells and reports mouse input as cell indices.
// setCells stores the looks and captions that paintEvent draws, while cellRect and cellAt convert
// between index and pixels with the same pitches. A press is only remembered: a release on the
// same cell makes one click, but a move to another cell turns it into a stroke, bracketed by
// strokeStarted and strokeEnded.
QColor cellColour(CellLook look) {
    switch (look) {
        case CellLook::White:
            return Qt::white;
        case CellLook::Red:
            return Qt::red;
        case CellLook::Green:
            return QColor(0, 128, 0);
        case CellLook::Blue:
            return Qt::blue;
        case CellLook::Black:
            return Qt::black;
    }
    return Qt::white;
}

LevelGrid::LevelGrid(QWidget* parent) : QWidget(parent) {
    looks_.fill(CellLook::White);
    // Qt then skips erasing the background, so paintEvent has to cover the whole exposed area,
    // which its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont captionFont(QStringLiteral("Sans Serif"), 8, QFont::Bold);
    captionFont.setStyleHint(QFont::SansSerif);
    setFont(captionFont);
}

QRect LevelGrid::cellRect(int index) {
    const int col = index % kColumns;
    const int row = index / kColumns;
    return {col * kPitchX, row * kPitchY, kCellWidth, kCellHeight};
}

int LevelGrid::cellAt(QPoint point) {
    // Tested before dividing, because integer division rounds towards zero: x = -10 would give
    // column 0 instead of a miss.
    if (point.x() < 0 || point.y() < 0) return -1;
    const int col = point.x() / kPitchX;
    const int row = point.y() / kPitchY;
    if (col >= kColumns || row >= kRows) return -1;
    // The last pixel of each pitch is the black line between cells.
    if (point.x() % kPitchX >= kCellWidth || point.y() % kPitchY >= kCellHeight) return -1;
    return row * kColumns + col;
}

void LevelGrid::setCells(const std::array<CellLook, kCellCount>& looks,
                         const std::array<QString, kCellCount>& captions) {
    looks_ = looks;
    captions_ = captions;
    update();
}

void LevelGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    painter.setPen(Qt::white);
    for (int i = 0; i < kCellCount; ++i) {
        const QRect r = cellRect(i);
        if (!event->rect().intersects(r)) continue;
        painter.fillRect(r, cellColour(looks_[i]));
        if (!captions_[i].isEmpty()) painter.drawText(r, Qt::AlignCenter, captions_[i]);
    }
}

void LevelGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedCell_ = cellAt(event->position().toPoint());
    lastCell_ = pressedCell_;
}

void LevelGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressedCell_ < 0) return;
    const int index = cellAt(event->position().toPoint());
    // lastCell_ survives a grid line or a trip outside, so coming back into the same cell does not
    // click it twice.
    if (index < 0 || index == lastCell_) return;
    // Only leaving the pressed cell makes a drag; until then it may still be a plain click.
    if (!stroking_) {
        // The press emitted nothing, so the pressed cell is clicked here, after strokeStarted and
        // before the newly entered cell.
        stroking_ = true;
        emit strokeStarted();
        emit cellClicked(pressedCell_);
    }
    lastCell_ = index;
    emit cellClicked(index);
}

void LevelGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (stroking_) {
        // The moves have already clicked the cells, so the release ends the stroke without another
        // click.
        stroking_ = false;
        pressedCell_ = -1;
        emit strokeEnded();
        return;
    }
    const int index = cellAt(event->position().toPoint());
    const bool sameCell = index >= 0 && index == pressedCell_;
    pressedCell_ = -1;
    if (sameCell) emit cellClicked(index);
}

}  // namespace kubbo
