// CQuarvoSpritesView: the 64 sprite table entries as a table, and where they are on the screen.
#pragma once

#include "ui/views/VideoViewer.h"

class QTableWidget;

namespace quarvo {

class CQuarvoSpritesView : public VideoViewer {
    Q_OBJECT
  public:
    enum Column { kIndex, kPicture, kY, kX, kPattern, kSize, kOnScreen, kAfterEnd, kColumns };
    explicit CQuarvoSpritesView(QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }
    void selectSprite(int index);
    int selectedSprite() const;

  protected:
    QImage draw() override;
    void paintMarks(QPainter& p) const override;
    QString describe(QPoint at) const override;
    void clicked(QPoint at) override;

  private:
    void fillTable();
    int spriteAt(QPoint at) const;

    QTableWidget* table_ = nullptr;
    std::array<video::SpriteEntry, video::kSpriteCount> sprites_{};
};

}  // namespace quarvo
