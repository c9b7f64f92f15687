// How long the adapter takes, in process, to answer a frame's Locals (the scope's variables, frame
// pointer found from the call stack) and to evaluate a watch list of 50 C expressions in that
// frame, on the C test cartridge stopped in its recursive depth_sum four calls deep.
#include <benchmark/benchmark.h>

#include "../SessionRig.h"

namespace {

using quarvo::test::SessionRig;
using Json = SessionRig::Json;

// Stopped at depth_sum's base line at its deepest call; the top frame's id and Locals reference.
bool stopDeep(SessionRig& rig, std::int64_t& frameId, std::int64_t& locals) {
    rig.launchStopped();
    rig.request("setBreakpoints", {{"source", {{"path", "values.c"}}},
                                   {"breakpoints", {{{"line", 38}, {"hitCondition", "4"}}}}});
    rig.configure();
    rig.request("continue", {{"threadId", 1}});
    if (rig.waitFor("stopped").is_null()) return false;
    frameId = rig.topFrame()["id"];
    const Json scopes = rig.request("scopes", {{"frameId", frameId}});
    for (const Json& s : scopes["body"]["scopes"]) {
        if (s["name"] == "Locals") locals = s["variablesReference"];
    }
    return locals != 0;
}

void localsOfAFrame(benchmark::State& state) {
    SessionRig rig;
    std::int64_t frameId = 0, locals = 0;
    if (!stopDeep(rig, frameId, locals)) state.SkipWithError("no stop in depth_sum");
    for (auto _ : state) {
        // The rig looks for the answer among everything received: only the answer is there.
        rig.received.clear();
        rig.seen = 0;
        const Json r = rig.request("variables", {{"variablesReference", locals}});
        if (r["body"]["variables"].size() != 4) state.SkipWithError("not its four locals");
    }
}
BENCHMARK(localsOfAFrame)->Unit(benchmark::kMillisecond);

void watchListOf50(benchmark::State& state) {
    SessionRig rig;
    std::int64_t frameId = 0, locals = 0;
    if (!stopDeep(rig, frameId, locals)) state.SkipWithError("no stop in depth_sum");
    const char* kinds[] = {"n * scale + here", "mark.hp",        "enemies[%d].hp - 1",
                           "&enemies[%d]",     "target->x + %d", "(unsigned char)frames_elapsed",
                           "sizeof enemies",   "player.x > %d",  "(long)here * %d",
                           "enemies[n].y"};
    std::vector<std::string> watches;
    for (int i = 0; i < 50; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, kinds[i % 10], i % 3);
        watches.emplace_back(text);
    }
    for (auto _ : state) {
        for (const std::string& w : watches) {
            rig.received.clear();
            rig.seen = 0;
            const Json r = rig.request(
                "evaluate", {{"expression", w}, {"context", "watch"}, {"frameId", frameId}});
            if (!r["success"]) state.SkipWithError(("refused: " + w).c_str());
        }
    }
}
BENCHMARK(watchListOf50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
