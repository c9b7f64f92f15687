// The program's debug console through a session: the console test cartridge's text arrives as
// "stdout" output events while it runs, without its clears, and a new launch starts afresh.
#include <gtest/gtest.h>

#include <string>

#include "SessionRig.h"

namespace quarvo {
namespace {

using Json = dap::Json;

class DapConsole : public ::testing::Test, protected test::SessionRig {
  protected:
    // The stdout text of output events until `last` has arrived (or ten seconds went by).
    std::string stdoutUntil(const std::string& last) {
        std::string text;
        while (text.find(last) == std::string::npos) {
            const Json e = waitFor("output");
            if (e.is_null()) break;
            if (e["body"]["category"] == "stdout") text += e["body"]["output"].get<std::string>();
        }
        return text;
    }
};

constexpr const char* kAllText =
    "boot\n"
    "Hello from the console cartridge\n"
    "value=42 word=1234 sp=DFEE\n"
    "name=Kubbo\n"
    "done\n";

TEST_F(DapConsole, TheProgramsConsoleTextArrivesAsStdoutWhileItRuns) {
    request("initialize", {{"adapterID", "quarvo"}});
    ASSERT_TRUE(request("launch", {{"program", QUARVO_CONSOLE_CARTRIDGE}})["success"]);
    request("configurationDone");  // no stopOnEntry: it runs at once
    EXPECT_EQ(stdoutUntil("done\n"), kAllText);

    // A restart runs the program again from the reset: its text comes again, once.
    request("pause", {{"threadId", 1}});
    ASSERT_FALSE(waitFor("stopped").is_null());
    ASSERT_TRUE(request("restart")["success"]);
    ASSERT_FALSE(waitFor("stopped").is_null());
    request("continue", {{"threadId", 1}});
    EXPECT_EQ(stdoutUntil("done\n"), kAllText);
}

TEST_F(DapConsole, TextWrittenBeforeAStopComesBeforeTheStoppedEvent) {
    request("initialize", {{"adapterID", "quarvo"}});
    ASSERT_TRUE(request("launch",
                        {{"program", QUARVO_CONSOLE_CARTRIDGE}, {"stopOnEntry", true}})["success"]);
    request("configurationDone");
    waitFor("stopped");
    const std::size_t before = received.size();
    request("continue", {{"threadId", 1}});
    EXPECT_EQ(stdoutUntil("done\n"), kAllText);
    request("pause", {{"threadId", 1}});
    ASSERT_FALSE(waitFor("stopped").is_null());
    // Every stdout event came before the stopped event.
    bool stopped = false;
    for (std::size_t i = before; i < received.size(); ++i) {
        const Json& m = received[i];
        if (m["type"] != "event") continue;
        if (m["event"] == "stopped") stopped = true;
        if (m["event"] == "output" && m["body"]["category"] == "stdout") {
            EXPECT_FALSE(stopped) << m;
        }
    }
}

}  // namespace
}  // namespace quarvo
