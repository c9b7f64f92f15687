// Live Update: the snapshot parts visible views read, and their refresh while running.
#include "ui/LiveUpdate.h"

#include <QSettings>
#include <QWidget>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/CQuarvoDocument.h"
#include "ui/views/CQuarvoCPUMemoryView.h"
#include "ui/views/CQuarvoInstructionView.h"
#include "ui/views/CQuarvoVDPMemoryView.h"
#include "ui/views/VideoViewer.h"

namespace quarvo {

namespace {
const QString kSettingKey = QStringLiteral("LiveUpdate");
}

LiveUpdate::LiveUpdate(CQuarvoApp& app, QObject* parent) : QObject(parent), app_(app) {
    enabled_ = QSettings(QStringLiteral("Quarvo"), QStringLiteral("Quarvo"))
                   .value(kSettingKey, true)
                   .toBool();
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LiveUpdate::tick);
    timer_.start();
}

void LiveUpdate::setEnabled(bool on) {
    enabled_ = on;
    QSettings(QStringLiteral("Quarvo"), QStringLiteral("Quarvo")).setValue(kSettingKey, on);
}

unsigned LiveUpdate::partsRead(ViewBase* view) {
    if (dynamic_cast<CQuarvoCPUMemoryView*>(view) || dynamic_cast<CQuarvoInstructionView*>(view))
        return kSnapshotMemory;
    if (dynamic_cast<CQuarvoVDPMemoryView*>(view) || dynamic_cast<VideoViewer*>(view))
        return kSnapshotVideoMemory;
    return 0;
}

bool LiveUpdate::follows(ViewBase* view) {
    // Views whose refresh only repaints from the snapshot; the register views mark changes
    // against the values before Go and refresh at stops only.
    return dynamic_cast<CQuarvoCPUMemoryView*>(view) || dynamic_cast<CQuarvoVDPMemoryView*>(view) ||
           dynamic_cast<VideoViewer*>(view);
}

bool LiveUpdate::shown(ViewBase* view) {
    QWidget* w = view->widget();
    if (w == nullptr || !w->isVisible()) return false;
    CQuarvoChildFrame* frame = view->GetParentFrame();
    return frame == nullptr || !frame->isMinimized();
}

void LiveUpdate::tick() {
    CQuarvoDocument* document = app_.document();
    if (document == nullptr) return;
    unsigned parts = 0;
    for (ViewBase* view : document->views())
        if (shown(view)) parts |= partsRead(view);
    document->core().setSnapshotParts(parts);
    if (!enabled_ || !document->IsRunning()) return;
    // Nothing new since the last pass: the worker has not finished a frame.
    const std::uint64_t sequence = document->core().snapshot().sequence;
    if (sequence == lastSequence_) return;
    lastSequence_ = sequence;
    for (ViewBase* view : document->views())
        if (follows(view) && shown(view)) view->OnUpdate(HINT_STATE_CHANGED);
}

}  // namespace quarvo
