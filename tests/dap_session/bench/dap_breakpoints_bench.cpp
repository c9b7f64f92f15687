// How long the adapter takes to set and then clear large breakpoint lists in one request each:
// instruction addresses, source lines and function names, on the C test cartridge, in process.
// The clear's time is reported as the counter clear_ms.
#include <benchmark/benchmark.h>

#include "../SessionRig.h"
#include "debug/SymbolTable.h"
#include "ui/core/EmulationDocument.h"

namespace {

using quarvo::test::SessionRig;
using Json = SessionRig::Json;

double secondsOf(SessionRig& rig, const std::string& command, Json arguments) {
    const auto start = std::chrono::steady_clock::now();
    const Json response = rig.request(command, std::move(arguments));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return response.value("success", false) ? seconds : -1.0;
}

// Sets the list, then clears it; the set is the iteration's time.
template <typename MakeList>
void setAndClear(benchmark::State& state, const std::string& command, Json extra,
                 MakeList makeList) {
    SessionRig rig;
    rig.launchStopped();
    rig.configure();
    const Json list = makeList(rig, static_cast<std::size_t>(state.range(0)));
    double clear = 0;
    for (auto _ : state) {
        Json set = extra;
        set["breakpoints"] = list;
        const double seconds = secondsOf(rig, command, set);
        Json none = extra;
        none["breakpoints"] = Json::array();
        const double cleared = secondsOf(rig, command, none);
        if (seconds < 0 || cleared < 0) {
            state.SkipWithError("the request failed");
            break;
        }
        state.SetIterationTime(seconds);
        clear += cleared;
    }
    state.counters["clear_ms"] = benchmark::Counter(clear * 1000.0 / state.iterations());
}

void instructionBreakpoints(benchmark::State& state) {
    setAndClear(state, "setInstructionBreakpoints", Json::object(), [](SessionRig&, std::size_t n) {
        Json list = Json::array();
        for (std::size_t i = 0; i < n; ++i)
            list.push_back({{"instructionReference", std::to_string(i & 0xFFFF)}});
        return list;
    });
}

void sourceBreakpoints(benchmark::State& state) {
    setAndClear(state, "setBreakpoints", {{"source", {{"path", "main.c"}}}},
                [](SessionRig&, std::size_t n) {
                    Json list = Json::array();
                    for (std::size_t i = 0; i < n; ++i) list.push_back({{"line", i + 1}});
                    return list;
                });
}

void functionBreakpoints(benchmark::State& state) {
    setAndClear(state, "setFunctionBreakpoints", Json::object(),
                [](SessionRig& rig, std::size_t n) {
                    const std::vector<std::string> names =
                        rig.host.document()->symbols().completions("", 100000);
                    Json list = Json::array();
                    for (std::size_t i = 0; i < n && !names.empty(); ++i)
                        list.push_back({{"name", names[i % names.size()]}});
                    return list;
                });
}

BENCHMARK(instructionBreakpoints)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Iterations(3);
BENCHMARK(sourceBreakpoints)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Iterations(3);
BENCHMARK(functionBreakpoints)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
