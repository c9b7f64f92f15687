// The data views' row cache: compare, lay out on change, draw the prepared text.
#include "ui/views/RowTextCache.h"

#include <QPainter>

namespace quarvo {

bool RowTextCache::differs(int row, const QString& text) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return true;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return !r.valid || r.text != text;
}

void RowTextCache::draw(QPainter& painter, int row, QPointF baseline, const QString& text) {
    if (row < 0) return;
    if (static_cast<std::size_t>(row) >= rows_.size())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (!r.valid || r.text != text) {
        r.text = text;
        r.prepared.setText(text);
        r.prepared.setTextFormat(Qt::PlainText);
        r.prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        r.prepared.prepare(painter.transform(), font_);
        r.valid = true;
        ++layouts_;
    }
    ++draws_;
    // A static text is placed by its top left; the row's first line starts at the font's ascent.
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - ascent_), r.prepared);
}

}  // namespace quarvo
