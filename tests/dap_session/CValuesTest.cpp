// C values through the adapter on the C test cartridge, stopped in main after its value setup ran:
// every element of an array of structures, every evaluateName handed out, and expressions where
// C globals stand for their values.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "SessionRig.h"

namespace quarvo {
namespace {

using Json = dap::Json;

class DapCValues : public ::testing::Test, protected test::SessionRig {
  protected:
    void SetUp() override {
        launchStopped();
        request("setFunctionBreakpoints", {{"breakpoints", {{{"name", "main"}}}}});
        configure();
        request("continue", {{"threadId", 1}});
        ASSERT_FALSE(waitFor("stopped").is_null());
        ASSERT_EQ(topFrame()["name"], "main");
    }

    Json globals() {
        return request("variables", {{"variablesReference", 4}})["body"]["variables"];
    }
    Json children(const Json& v) {
        return request("variables",
                       {{"variablesReference", v["variablesReference"]}})["body"]["variables"];
    }
    Json evaluate(const std::string& text) {
        return request("evaluate", {{"expression", text}, {"context", "watch"}});
    }
};

TEST_F(DapCValues, EveryElementOfAnArrayOfStructuresIsItsOwn) {
    const Json enemies = named(globals(), "enemies");
    ASSERT_FALSE(enemies.is_null());
    EXPECT_EQ(enemies["type"], "struct actor [3]");
    const Json elements = children(enemies);
    ASSERT_EQ(elements.size(), 3u);
    std::set<std::string> places;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Json& element = elements[static_cast<std::size_t>(i)];
        EXPECT_EQ(element["evaluateName"], "enemies[" + std::to_string(i) + "]");
        places.insert(element["memoryReference"].get<std::string>());
        const std::vector<std::uint8_t> bytes = memory(element["memoryReference"], 4);
        ASSERT_EQ(bytes.size(), 4u);
        const Json members = children(element);
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0]["value"].get<std::string>().substr(0, std::to_string(bytes[0]).size()),
                  std::to_string(bytes[0]));
        EXPECT_EQ(members[1]["value"].get<std::string>().substr(0, std::to_string(bytes[1]).size()),
                  std::to_string(bytes[1]));
        EXPECT_EQ(members[2]["value"],
                  std::to_string(static_cast<std::int16_t>(bytes[2] | bytes[3] << 8)));
        // What the cartridge's setup wrote there.
        EXPECT_EQ(bytes[0], 10 + i * 20);
        EXPECT_EQ(members[2]["value"], std::to_string(1000 * i - 1 - (i == 2 ? 5 : 0)));
    }
    EXPECT_EQ(places.size(), 3u);
}

TEST_F(DapCValues, EveryEvaluateNameEvaluatesToItsVariablesValue) {
    int checked = 0;
    std::function<void(const Json&, int)> walk = [&](const Json& list, int depth) {
        for (const Json& v : list) {
            const std::string name = v.value("evaluateName", "");
            if (name.empty()) continue;
            const Json r = evaluate(name);
            ASSERT_TRUE(r["success"]) << name << ": " << r;
            EXPECT_EQ(r["body"]["result"], v["value"]) << name;
            EXPECT_EQ(r["body"].value("type", ""), v.value("type", "")) << name;
            ++checked;
            if (depth < 3 && v["variablesReference"].get<std::int64_t>() > 0)
                walk(children(v), depth + 1);
        }
    };
    walk(globals(), 0);
    EXPECT_GT(checked, 20);
    // The same names in a breakpoint condition: player.x is 120.
    const Json set = request("setFunctionBreakpoints",
                             {{"breakpoints",
                               {{{"name", "add_one"}, {"condition", "player.x > 100"}},
                                {{"name", "factorial"}, {"condition", "enemies[1].hp == 999"}}}}});
    for (const Json& b : set["body"]["breakpoints"]) EXPECT_TRUE(b["verified"]) << b;
}

TEST_F(DapCValues, CGlobalsStandForTheirValuesAndMemoryReadsAreValues) {
    // frames_elapsed = 0x1234 (an unsigned int at 0xC019), player = {120, 7, 295}.
    const struct {
        const char* text;
        const char* result;  // null: whatever the code holds there
        bool place;          // offers to show a place in memory
    } cases[] = {
        {"frames_elapsed", "4660", true},
        {"frames_elapsed + 1", "4661 (0x1235)", false},
        {"frames_elapsed == $1234", "1 (0x01)", false},
        {"player.x * 2", "240 (0xF0)", false},
        {"player.hp", "295", true},
        {"-player.hp", "-295 (0xFFFFFED9)", false},
        {"enemies[2].y", "102 'f'", true},
        {"enemies[1 + 1].hp - enemies[0].hp", "1995 (0x07CB)", false},
        {"enemies[alive_count - 1].x", "30", true},
        {"(*target).hp", "1994", true},
        {"target->hp + 0", "1994 (0x07CA)", false},
        {"target[0].x", "50 '2'", true},
        {"(frames_elapsed)", "4660", true},
        {"word[frames_elapsed]", nullptr, false},
        {"_frames_elapsed + 1", "49178 (0xC01A)", true},  // the linker's label stays an address
        {"add_one", nullptr, true},                       // so does a function
        {"[$C019]", "52 (0x34)", false},
        {"[$C019].w", "4660 (0x1234)", false},
        {"word[$C019] + 1", "4661 (0x1235)", false},
    };
    for (const auto& c : cases) {
        const Json r = evaluate(c.text);
        ASSERT_TRUE(r["success"]) << c.text << ": " << r;
        if (c.result) {
            EXPECT_EQ(r["body"]["result"], c.result) << c.text;
        }
        EXPECT_EQ(r["body"].contains("memoryReference"), c.place) << c.text << ": " << r;
    }
    for (const char* bad :
         {"player.z", "player[1]", "frames_elapsed.x", "enemies[1].", "player."}) {
        const Json r = evaluate(bad);
        EXPECT_FALSE(r["success"]) << bad;
    }
}

TEST_F(DapCValues, StopsSayWhatTheyWere) {
    request("setFunctionBreakpoints", {{"breakpoints", Json::array()}});
    request("next", {{"threadId", 1}});
    Json stop = waitFor("stopped");
    EXPECT_EQ(stop["body"]["reason"], "step");
    EXPECT_EQ(
        stop["body"]["description"].get<std::string>().rfind("Step Over Line done at main", 0), 0u)
        << stop;
    request("stepIn", {{"threadId", 1}, {"granularity", "instruction"}});
    stop = waitFor("stopped");
    EXPECT_EQ(stop["body"]["description"].get<std::string>().rfind("Step Into done at ", 0), 0u)
        << stop;

    const Json info = request("dataBreakpointInfo", {{"name", "total"}});
    request("setDataBreakpoints",
            {{"breakpoints", {{{"dataId", info["body"]["dataId"]}, {"accessType", "write"}}}}});
    request("continue", {{"threadId", 1}});
    stop = waitFor("stopped");
    EXPECT_EQ(stop["body"]["reason"], "data breakpoint");
    EXPECT_EQ(stop["body"]["description"].get<std::string>().rfind(
                  "Stopped: data breakpoint: write of total at main", 0),
              0u)
        << stop;
}

TEST_F(DapCValues, TheInterruptedFrameIsTheOneMarked) {
    request("setFunctionBreakpoints", {{"breakpoints", {{{"name", "frame_interrupt"}}}}});
    request("continue", {{"threadId", 1}});
    ASSERT_FALSE(waitFor("stopped").is_null());
    const Json stack = request("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
    ASSERT_GE(stack.size(), 3u);
    EXPECT_EQ(stack[0]["name"], "frame_interrupt");
    EXPECT_EQ(stack[1]["name"], "irq_entry");
    // The code the interrupt came in, main's loop, is the interrupted one.
    const std::string interrupted = stack[2]["name"];
    EXPECT_NE(interrupted.find(" [interrupted]"), std::string::npos) << stack;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (i == 2) continue;
        EXPECT_EQ(stack[i]["name"].get<std::string>().find("[interrupted]"), std::string::npos)
            << stack;
    }
}

}  // namespace
}  // namespace quarvo
