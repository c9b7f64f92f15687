// Arguments and locals through the adapter on the C test cartridge: a recursive function with its
// frame stopped at every depth, what cannot be known shown as such, and C values set in place.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "SessionRig.h"

namespace quarvo {
namespace {

using Json = dap::Json;

const std::string kValuesC = std::string(KUBBO_SOURCE_DIR) + "/demo/ctest/values.c";
constexpr int kBaseLine = 38;  // depth_sum's "if (n == 0) return here;", past its prologue

class DapLocals : public ::testing::Test, protected test::SessionRig {
  protected:
    void SetUp() override { launchStopped(); }

    Json stack() { return request("stackTrace", {{"threadId", 1}})["body"]["stackFrames"]; }
    Json localsScope(std::int64_t frameId) {
        const Json scopes = request("scopes", {{"frameId", frameId}})["body"]["scopes"];
        for (const Json& s : scopes) {
            if (s["name"] == "Locals") return s;
        }
        return Json();
    }
    Json variables(std::int64_t reference) {
        return request("variables", {{"variablesReference", reference}})["body"]["variables"];
    }
    Json evaluate(const std::string& text, std::int64_t frameId) {
        return request("evaluate",
                       {{"expression", text}, {"context", "watch"}, {"frameId", frameId}});
    }
    std::int16_t word(const Json& v) {
        const std::vector<std::uint8_t> b = memory(v["memoryReference"], 2);
        return b.size() == 2 ? static_cast<std::int16_t>(b[0] | b[1] << 8) : -9999;
    }
    void stopAtBase() {
        request("setBreakpoints",
                {{"source", {{"path", kValuesC}}}, {"breakpoints", {{{"line", kBaseLine}}}}});
        configure();
        request("continue", {{"threadId", 1}});
        ASSERT_FALSE(waitFor("stopped").is_null());
    }
};

TEST_F(DapLocals, ARecursiveFunctionsArgumentsAndLocalsAtEveryDepth) {
    stopAtBase();
    // depth_sum(3, -7) calls itself down to n = 0: four stops on the line, one deeper each time.
    for (int stop = 0; stop < 4; ++stop) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        if (stop > 0) {
            request("continue", {{"threadId", 1}});
            ASSERT_FALSE(waitFor("stopped").is_null());
        }
        const Json frames = stack();
        ASSERT_GT(frames.size(), static_cast<std::size_t>(stop + 1));
        std::set<std::string> places;
        for (int depth = 0; depth <= stop; ++depth) {
            SCOPED_TRACE("frame " + std::to_string(depth));
            const Json& frame = frames[static_cast<std::size_t>(depth)];
            EXPECT_EQ(frame["name"], "depth_sum");
            const std::int64_t id = frame["id"];
            const Json scope = localsScope(id);
            ASSERT_FALSE(scope.is_null());
            const Json locals = variables(scope["variablesReference"]);
            const int n = 3 - stop + depth;  // the innermost call has the smallest n
            const Json vn = named(locals, "n"), scale = named(locals, "scale"),
                       here = named(locals, "here"), mark = named(locals, "mark");
            ASSERT_FALSE(vn.is_null() || scale.is_null() || here.is_null() || mark.is_null())
                << locals;
            EXPECT_EQ(vn["value"], std::to_string(n));
            EXPECT_EQ(memory(vn["memoryReference"], 1), std::vector<std::uint8_t>{std::uint8_t(n)});
            EXPECT_EQ(scale["value"], "-7");
            EXPECT_EQ(word(scale), -7);
            EXPECT_EQ(here["value"], std::to_string(n * -7));
            EXPECT_EQ(word(here), n * -7);
            EXPECT_EQ(here["type"], "int");
            places.insert(vn["memoryReference"].get<std::string>());
            // The frame's members, and every name handed out, evaluate in that frame.
            const Json members = variables(mark["variablesReference"]);
            EXPECT_EQ(named(members, "x")["value"], std::to_string(n));
            EXPECT_EQ(named(members, "hp")["value"], std::to_string(n * -7));
            for (const Json& v : {vn, scale, here, named(members, "x"), named(members, "hp")}) {
                const Json r = evaluate(v["evaluateName"], id);
                ASSERT_TRUE(r["success"]) << v << r;
                EXPECT_EQ(r["body"]["result"], v["value"]) << v["evaluateName"];
                EXPECT_EQ(r["body"]["memoryReference"], v["memoryReference"]);
            }
            const Json product = evaluate("n * scale == here && &mark.x == &mark", id);
            EXPECT_EQ(product["body"]["result"], "1 (0x01)") << product;
        }
        // Each call has its own frame; the top one's is where IX points.
        EXPECT_EQ(places.size(), static_cast<std::size_t>(stop + 1));
        const Json ix = request("evaluate", {{"expression", "IX + 4"}})["body"]["result"];
        const std::int64_t top = frames[0]["id"];
        const Json address = evaluate("&n", top)["body"]["result"];
        EXPECT_EQ(ix, address);
    }
}

TEST_F(DapLocals, WhatCannotBeKnownIsNotAvailableRatherThanAGuess) {
    // Register-allocated arguments have no recorded place at a given instruction.
    request("setFunctionBreakpoints", {{"breakpoints", {{{"name", "hurt"}}}}});
    configure();
    request("continue", {{"threadId", 1}});
    ASSERT_FALSE(waitFor("stopped").is_null());
    const std::int64_t hurt = stack()[0]["id"];
    const Json a = named(variables(localsScope(hurt)["variablesReference"]), "a");
    EXPECT_EQ(a["value"], "not available: the compiler kept it in registers (e,d)");
    // In hurt's frame "a" is the argument, not the register; elsewhere it is the register.
    EXPECT_FALSE(evaluate("a", hurt)["success"]);
    EXPECT_TRUE(request("evaluate", {{"expression", "a"}})["success"]);
    // Its static is at a fixed place, also in a frame that is not made.
    const Json times = named(variables(localsScope(hurt)["variablesReference"]), "times");
    EXPECT_EQ(times["value"], "0");
    EXPECT_EQ(evaluate("times + 1", hurt)["body"]["result"], "1 (0x01)");

    // At depth_sum's first instruction its frame is not made yet; its caller's is.
    request("setFunctionBreakpoints", {{"breakpoints", {{{"name", "depth_sum"}}}}});
    request("continue", {{"threadId", 1}});
    ASSERT_FALSE(waitFor("stopped").is_null());
    const Json frames = stack();
    ASSERT_GE(frames.size(), 2u);
    const std::int64_t top = frames[0]["id"], caller = frames[1]["id"];
    EXPECT_EQ(frames[1]["name"], "values_setup");
    const Json locals = variables(localsScope(top)["variablesReference"]);
    const Json n = named(locals, "n");
    EXPECT_EQ(n["value"], "not available: its frame is not known here");
    EXPECT_FALSE(n.contains("evaluateName"));
    const Json r = evaluate("n", top);
    EXPECT_FALSE(r["success"]);
    EXPECT_EQ(r["message"], "'n' is not available: its frame is not known here");
    // values_setup's counter is in its frame: its first loop ran to 3. The compiler's own spill
    // places are not listed.
    const Json outer = variables(localsScope(caller)["variablesReference"]);
    EXPECT_EQ(named(outer, "i")["value"], "3");
    EXPECT_EQ(evaluate("i + 1", caller)["body"]["result"], "4 (0x04)");
    for (const Json& v : outer) EXPECT_NE(v["name"].get<std::string>().rfind("sloc", 0), 0u) << v;
}

TEST_F(DapLocals, ValuesAreSetOnGlobalsLocalsMembersAndElements) {
    bool setExpression = false;
    for (const Json& m : received) {
        if (m.value("command", "") == "initialize" && m.value("type", "") == "response") {
            EXPECT_TRUE(m["body"]["supportsSetVariable"]);
            setExpression = m["body"].value("supportsSetExpression", false);
        }
    }
    EXPECT_TRUE(setExpression);
    stopAtBase();
    const std::int64_t top = stack()[0]["id"];
    const std::int64_t localsRef = localsScope(top)["variablesReference"];
    auto set = [&](std::int64_t reference, const std::string& name, const std::string& value) {
        return request("setVariable",
                       {{"variablesReference", reference}, {"name", name}, {"value", value}});
    };
    // A local: the value lands where readMemory sees it, and an expression of the frame works.
    Json r = set(localsRef, "here", "n * 100 + 1");
    ASSERT_TRUE(r["success"]) << r;
    EXPECT_EQ(r["body"]["value"], "301");
    EXPECT_EQ(word(named(variables(localsRef), "here")), 301);
    // A local structure's member.
    const Json mark = named(variables(localsRef), "mark");
    r = set(mark["variablesReference"], "hp", "-1234");
    ASSERT_TRUE(r["success"]) << r;
    // A set forgets the references handed out before it, as any change of the machine does.
    EXPECT_FALSE(
        request("variables", {{"variablesReference", mark["variablesReference"]}})["success"]);
    const Json again = named(variables(localsRef), "mark");
    EXPECT_EQ(word(named(variables(again["variablesReference"]), "hp")), -1234);
    // A global, an element's member, and by expression.
    r = set(4, "frames_elapsed", "frames_elapsed + 1");
    ASSERT_TRUE(r["success"]) << r;
    EXPECT_EQ(r["body"]["value"], "4661");
    const Json enemies = named(variables(4), "enemies");
    const Json second = named(variables(enemies["variablesReference"]), "[1]");
    r = set(second["variablesReference"], "x", "77");
    ASSERT_TRUE(r["success"]) << r;
    EXPECT_EQ(evaluate("enemies[1].x", top)["body"]["result"], "77 'M'");
    r = request("setExpression", {{"expression", "mark.x"}, {"value", "$41"}, {"frameId", top}});
    ASSERT_TRUE(r["success"]) << r;
    EXPECT_EQ(evaluate("mark.x", top)["body"]["result"], "65 'A'");

    // What does not fit, whole structures and unknown names are refused, the bytes unchanged.
    const struct {
        std::int64_t reference;
        const char* name;
        const char* value;
        const char* message;
    } refused[] = {
        {localsRef, "n", "300", "The value does not fit in unsigned char."},
        {localsRef, "mark", "1", "Set struct actor one member or element at a time."},
        {localsRef, "nothing", "1", "'nothing' is not one of these variables."},
        {4, "player", "0", "Set struct actor one member or element at a time."},
    };
    for (const auto& c : refused) {
        r = set(c.reference, c.name, c.value);
        EXPECT_FALSE(r["success"]) << c.name;
        EXPECT_EQ(r["message"], c.message) << c.name;
    }
    EXPECT_EQ(named(variables(localsRef), "n")["value"], "3");

    // Not while the machine runs.
    request("setBreakpoints", {{"source", {{"path", kValuesC}}}, {"breakpoints", Json::array()}});
    request("continue", {{"threadId", 1}});
    r = set(4, "frames_elapsed", "1");
    EXPECT_FALSE(r["success"]);
    EXPECT_EQ(r["message"], "The machine is running: pause it first.");
}

}  // namespace
}  // namespace quarvo
