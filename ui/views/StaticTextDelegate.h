// StaticTextDelegate: draws an item view's cell texts from prepared glyph runs (QStaticText) kept
// per distinct text, so a table whose cells take a few hundred values (the sprite table's numbers)
// lays out each once instead of at every repaint. Cells without text are drawn as usual.
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <cstdint>

namespace quarvo {

class StaticTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Texts laid out since the delegate was made: what the tests count.
    std::uint64_t layouts() const { return layouts_; }

  private:
    const QStaticText& prepared(const QString& text, const QFont& font) const;

    mutable QHash<QString, QStaticText> texts_;
    mutable QFont font_;
    mutable std::uint64_t layouts_ = 0;
};

}  // namespace quarvo
