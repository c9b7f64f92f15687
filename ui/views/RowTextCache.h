// RowTextCache: the text rows of a data view kept as prepared glyph runs (QStaticText), one per
// row on screen, so a refresh lays out only the rows whose text changed and repaints only those.
#pragma once

#include <QFont>
#include <QPointF>
#include <QStaticText>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

namespace quarvo {

class RowTextCache {
  public:
    explicit RowTextCache(const QFont& font, double ascent) : font_(font), ascent_(ascent) {}

    // Whether `text` differs from what row `row` last drew (a row never drawn differs).
    bool differs(int row, const QString& text) const;
    // Draws `text` as row `row` with its baseline at `baseline`; laid out only when it changed.
    void draw(QPainter& painter, int row, QPointF baseline, const QString& text);
    // Forgets every row (after a change of font or of what rows stand for).
    void clear() { rows_.clear(); }

    // The text row `row` last drew (empty when none).
    QString text(int row) const {
        return row >= 0 && static_cast<std::size_t>(row) < rows_.size()
                   ? rows_[static_cast<std::size_t>(row)].text
                   : QString();
    }
    // Texts laid out since the cache was made: what the tests count.
    std::uint64_t layouts() const { return layouts_; }
    // Rows drawn since the cache was made (laid out or not).
    std::uint64_t draws() const { return draws_; }

  private:
    struct Row {
        QString text;
        QStaticText prepared;
        bool valid = false;
    };
    QFont font_;
    double ascent_;
    std::vector<Row> rows_;
    std::uint64_t layouts_ = 0;
    std::uint64_t draws_ = 0;
};

}  // namespace quarvo
