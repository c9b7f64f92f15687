// How long the window takes to refresh every open view after the machine stops, measured over
// Step Into on the demo; prints the figures (a measurement for looking at, not a test):
// time_quarvo_view_refresh [STEPS] [IMAGE] [VIEW-COMMAND...] (every view without commands)
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoDocument.h"
#include "ui/CQuarvoMainFrame.h"
#include "ui/Resources.h"

namespace {

// The user-interface thread's own processor time: what the refresh costs apart from the other
// programs sharing the machine.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::printf("%-44s median %.3f ms  p95 %.3f ms  max %.3f ms  (%zu stops)\n", what, at(0.5),
                at(0.95), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quarvo;
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    const int steps = args.size() > 1 ? args[1].toInt() : 200;
    const QString image = args.size() > 2 ? args[2] : QStringLiteral(QUARVO_DEMO_IMAGE);
    CQuarvoApp app;
    if (!app.InitInstance({image}) || !app.document()) return 1;
    CQuarvoMainFrame& frame = *app.mainFrame();
    frame.resize(1100, 760);
    std::vector<int> views = {
        res::ID_VIEW_INSTRUCTION, res::ID_VIEW_CPU_REGISTERS, res::ID_VIEW_VDP_REGISTERS,
        res::ID_VIEW_MIOH_ZXR,    res::ID_VIEW_CPU_ZXR,       res::ID_VIEW_SRAM_ZXR,
        res::ID_VIEW_VDP_ZXR,     res::ID_VIEW_CPU_MEMORY,    res::ID_VIEW_VDP_MEMORY};
    if (args.size() > 3) {
        views.clear();
        for (int i = 3; i < args.size(); ++i) views.push_back(args[i].toInt());
    }
    for (int id : views) frame.runCommand(id);
    frame.mdiArea()->tileSubWindows();
    QApplication::processEvents();
    CQuarvoDocument& document = *app.document();
    std::printf("%lld views open\n", static_cast<long long>(document.views().size()));

    std::vector<double> stopMs, stopCpuMs, updateMs, paintMs;
    for (int i = 0; i < steps; ++i) {
        frame.runCommand(res::ID_DEBUG_STEP_INTO);
        while (document.IsRunning()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        // The worker posts its stop notice after clearing the flag: let it land, unhandled.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        // The stop notice: the document's refresh of every view, then the paints it asked for.
        QApplication::processEvents();
        stopMs.push_back(timer.nsecsElapsed() / 1e6);
        stopCpuMs.push_back(threadCpuMs() - cpu);

        // The two halves on their own, on the same stopped machine.
        timer.restart();
        document.UpdateViews(HINT_STATE_CHANGED);
        updateMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        QApplication::processEvents();
        paintMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("stop notice handled (update + paint)", stopMs);
    report("  the same, window thread's processor time", stopCpuMs);
    report("UpdateViews(HINT_STATE_CHANGED) alone", updateMs);
    report("painting what it invalidated", paintMs);
    return 0;
}
