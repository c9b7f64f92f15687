// The prepared-text cache: look up, lay out on a miss, start again when full.
#include "ui/views/StaticTextCache.h"

#include <QTransform>

namespace quarvo {

namespace {
// Distinct texts kept before the cache starts again: a screenful of listing is a few hundred.
constexpr int kMostTexts = 4096;
}  // namespace

const QStaticText& StaticTextCache::get(const QString& text, const QFont& font) {
    if (font != font_ || texts_.size() >= kMostTexts) {
        texts_.clear();
        font_ = font;
    }
    auto it = texts_.find(text);
    if (it == texts_.end()) {
        QStaticText s(text);
        s.setTextFormat(Qt::PlainText);
        s.setPerformanceHint(QStaticText::AggressiveCaching);
        s.prepare(QTransform(), font);
        ++layouts_;
        it = texts_.insert(text, s);
    }
    return *it;
}

}  // namespace quarvo
