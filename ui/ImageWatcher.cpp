// Watching the open image for a rebuild.
#include "ui/ImageWatcher.h"

#include <QFileInfo>

#include "machine/ImageFile.h"

namespace quarvo {

ImageWatcher::ImageWatcher(QObject* parent) : QObject(parent) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &ImageWatcher::poll);
    connect(&fs_, &QFileSystemWatcher::fileChanged, this, &ImageWatcher::onSomethingChanged);
    // Build tools often write a new file and rename it over the old one: the file's own watch
    // ends then, and only its folder tells.
    connect(&fs_, &QFileSystemWatcher::directoryChanged, this, &ImageWatcher::onSomethingChanged);
}

void ImageWatcher::watch(const QString& path) {
    poll_.stop();
    if (!fs_.files().isEmpty()) fs_.removePaths(fs_.files());
    if (!fs_.directories().isEmpty()) fs_.removePaths(fs_.directories());
    path_ = path;
    if (path_.isEmpty()) return;
    known_ = stampNow();
    rewatch();
}

void ImageWatcher::rewatch() {
    const QFileInfo info(path_);
    if (info.exists() && !fs_.files().contains(path_)) fs_.addPath(path_);
    const QString folder = info.absolutePath();
    if (!fs_.directories().contains(folder)) fs_.addPath(folder);
}

ImageWatcher::Stamp ImageWatcher::stampNow() const {
    const QFileInfo info(path_);
    Stamp stamp;
    if (info.isFile()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}

void ImageWatcher::onSomethingChanged() {
    if (path_.isEmpty()) return;
    rewatch();
    if (poll_.isActive()) return;
    // Another file of the folder changed: not ours.
    if (stampNow() == known_) return;
    last_ = Stamp{};
    since_.start();
    poll_.start();
}

void ImageWatcher::poll() {
    rewatch();
    const Stamp now = stampNow();
    const bool whole = now.size > 0 && imageLayout(static_cast<std::size_t>(now.size)).wholeBanks;
    // Whole banks twice in a row with nothing changed in between: the writer is done.
    const bool settled = whole && now == last_;
    last_ = now;
    if (!settled && since_.elapsed() < kSettleLimitMs) return;
    poll_.stop();
    if (now.size < 0) return;  // gone, and not back: keep what is open and keep watching
    known_ = now;
    emit changed(path_);
}

}  // namespace quarvo
