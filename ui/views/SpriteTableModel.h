// SpriteTableModel: the Sprites viewer's table of the 64 entries, kept as texts and pictures; a
// refresh signals only the rows whose shown values changed, so nothing is rebuilt while still.
#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>
#include <cstdint>

#include "machine/VideoDecoding.h"

namespace quarvo {

class SpriteTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kIndex, kPicture, kY, kX, kPattern, kSize, kOnScreen, kAfterEnd, kColumns };

    explicit SpriteTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes the entries and each one's own picture; returns how many rows changed (and were
    // signalled). A picture is only turned into a pixmap when it changed.
    int update(const std::array<video::SpriteEntry, video::kSpriteCount>& sprites,
               const std::array<QImage, video::kSpriteCount>& pictures);
    // Rows signalled as changed since the model was made: what the tests count.
    std::uint64_t rowsSignalled() const { return rowsSignalled_; }

  private:
    struct Row {
        std::array<QString, kColumns> text;
        QImage picture;
        QPixmap pixmap;
        bool filled = false;
    };
    std::array<Row, video::kSpriteCount> rows_;
    std::uint64_t rowsSignalled_ = 0;
};

}  // namespace quarvo
