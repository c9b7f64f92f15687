// quarvo-headless: runs a cartridge image without a window, optionally scripted, writes the screen.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "HeadlessOptions.h"
#include "HeadlessSession.h"
#include "ScreenPng.h"
#include "machine/Machine.h"

namespace {

constexpr double kRealFramesPerSecond = 62.5;  // one frame per 16 ms tick

}  // namespace

int main(int argc, char** argv) {
    using namespace quarvo;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kHeadlessUsage.data(), stdout);
        return 0;
    }
    std::string error;
    const auto options = parseHeadlessOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "quarvo-headless: %s\n%s", error.c_str(), kHeadlessUsage.data());
        return 2;
    }

    HeadlessSession session;
    // Taken at the reset that opening the image performs.
    session.machine().setProfile(options->hardware ? MachineProfile::hardware
                                                   : MachineProfile::parts);
    const std::string message = session.open(options->image);
    if (!message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }

    const auto begin = std::chrono::steady_clock::now();
    const bool completed = session.run(options->frames, options->events);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    int status = 0;
    if (!completed) {
        std::fprintf(stderr, "Processor stopped after %d frames: %s\n", session.framesRun(),
                     session.stopReason().c_str());
        status = 3;
    }
    if (options->bench && seconds > 0) {
        const double fps = session.framesRun() / seconds;
        std::printf("%d frames in %.3f s: %.0f emulated frames per second, %.1f times real time\n",
                    session.framesRun(), seconds, fps, fps / kRealFramesPerSecond);
    }
    if (!options->png.empty()) {
        const auto& s = session.surface();
        const std::string pngError =
            writePng(options->png, rgbFromRgb565(s.pixels.data(), MemoryFrameSurface::kWidth,
                                                 MemoryFrameSurface::kHeight,
                                                 MemoryFrameSurface::kWidth));
        if (!pngError.empty()) {
            std::fprintf(stderr, "quarvo-headless: %s\n", pngError.c_str());
            return 1;
        }
    }
    return status;
}
