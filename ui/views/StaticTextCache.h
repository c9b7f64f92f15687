// StaticTextCache: prepared glyph runs (QStaticText) kept per distinct text in one font, for views
// that draw the same short texts at every repaint (the listing's pieces, a table's numbers).
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <cstdint>

namespace quarvo {

class StaticTextCache {
  public:
    // The text laid out in `font`; laid out again only when the text was not seen before (or the
    // cache started again: a change of font, or more distinct texts than it keeps).
    const QStaticText& get(const QString& text, const QFont& font);
    // Texts laid out since the cache was made: what the tests count.
    std::uint64_t layouts() const { return layouts_; }

  private:
    QHash<QString, QStaticText> texts_;
    QFont font_;
    std::uint64_t layouts_ = 0;
};

}  // namespace quarvo
