// How long a step over a C line takes in process, from the next request to the stopped event (the
// worker's wake-up and the run included), on the C test cartridge's main loop; and a breakpoint
// round trip, continue to stopped, at a breakpoint met once a frame.
#include <benchmark/benchmark.h>

#include "../SessionRig.h"

namespace {

using quarvo::test::SessionRig;
const std::string kMainC = "main.c";

void stepOverACLine(benchmark::State& state) {
    SessionRig rig;
    rig.launchStopped();
    rig.request("setBreakpoints",
                {{"source", {{"path", kMainC}}}, {"breakpoints", {{{"line", 56}}}}});
    rig.configure();
    rig.request("continue", {{"threadId", 1}});
    rig.waitFor("stopped");
    rig.request("setBreakpoints",
                {{"source", {{"path", kMainC}}}, {"breakpoints", SessionRig::Json::array()}});
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.request("next", {{"threadId", 1}});
        if (rig.waitFor("stopped").is_null()) state.SkipWithError("no stop");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(stepOverACLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void breakpointRoundTrip(benchmark::State& state) {
    SessionRig rig;
    rig.launchStopped();
    // The frame interrupt's handler: met once a frame, so the machine's own time is 16 ms.
    rig.request("setFunctionBreakpoints", {{"breakpoints", {{{"name", "frame_interrupt"}}}}});
    rig.configure();
    rig.request("continue", {{"threadId", 1}});
    rig.waitFor("stopped");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.request("continue", {{"threadId", 1}});
        if (rig.waitFor("stopped").is_null()) state.SkipWithError("no stop");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(breakpointRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
