// Watches the open image on disk: after a change, waits until the file is whole again (a size of
// whole 16 KB banks that holds still) before saying so, for at most two seconds, so a rebuild that
// is still being written is not reported as a bad file.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace quarvo {

class ImageWatcher : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPollMs = 100;
    static constexpr int kSettleLimitMs = 2000;

    explicit ImageWatcher(QObject* parent = nullptr);
    // Watches path (the image as it is now is the known one); an empty path stops watching.
    void watch(const QString& path);
    QString path() const { return path_; }
    bool settling() const { return poll_.isActive(); }

  signals:
    // The file changed and is complete, or stayed incomplete for two seconds.
    void changed(const QString& path);

  private:
    void onSomethingChanged();
    void poll();
    // Size and time of the file now; size -1 when it is missing or not a regular file.
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    void rewatch();

    QFileSystemWatcher fs_;
    QTimer poll_;
    QElapsedTimer since_;
    QString path_;
    Stamp known_, last_;
};

}  // namespace quarvo
