// StaticTextDelegate: draws an item view's cell texts from prepared glyph runs (QStaticText) kept
// per distinct text, so a table whose cells take a few hundred values (the sprite table's numbers)
// lays out each once instead of at every repaint. Cells without text are drawn as usual.
#pragma once

#include <QStyledItemDelegate>
#include <cstdint>

#include "ui/views/StaticTextCache.h"

namespace quarvo {

class StaticTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Texts laid out since the delegate was made: what the tests count.
    std::uint64_t layouts() const { return texts_.layouts(); }

  private:
    mutable StaticTextCache texts_;
};

}  // namespace quarvo
