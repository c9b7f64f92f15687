// A client's text in the adapter's errors: quoted once, cut to a hundred characters, never split
// inside a character, however long the client sent it.
#include <gtest/gtest.h>

#include "SessionRig.h"
#include "debug/QuotedText.h"

namespace quarvo {
namespace {

using Json = dap::Json;

TEST(QuotedText, CutsAfterAHundredCharactersWithoutSplittingOne) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    std::string manyE;
    for (int i = 0; i < 150; ++i) manyE += e;
    std::string hundredE;
    for (int i = 0; i < 100; ++i) hundredE += e;
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {std::string(100, 'a'), std::string(100, 'a')},
        {std::string(101, 'a'), std::string(100, 'a') + "\u2026"},
        {std::string(1 << 20, 'x'), std::string(100, 'x') + "\u2026"},
        {hundredE, hundredE},
        {manyE, hundredE + "\u2026"},
    };
    for (const Case& c : cases) EXPECT_EQ(quotedText(c.text), c.expected) << c.text.size();
}

class ClientText : public ::testing::Test, protected test::SessionRig {};

TEST_F(ClientText, AMegabyteOfClientTextComesBackOnceAndCut) {
    launchStopped();
    configure();
    const std::string huge = "zq" + std::string(1 << 20, 'n');
    const std::string quoted = quotedText(huge);
    struct Case {
        const char* command;
        Json arguments;
    };
    const Case cases[] = {
        {"evaluate", {{"expression", huge}}},
        {"readMemory", {{"memoryReference", huge}, {"count", 4}}},
        {"disassemble", {{"memoryReference", huge}, {"instructionCount", 4}}},
        {"setVariable", {{"variablesReference", 1}, {"name", huge}, {"value", "1"}}},
        {"setFunctionBreakpoints", {{"breakpoints", {{{"name", huge}}}}}},
        {"setInstructionBreakpoints", {{"breakpoints", {{{"instructionReference", huge}}}}}},
        {"setDataBreakpoints", {{"breakpoints", {{{"dataId", huge}}}}}},
        {huge.c_str(), Json::object()},  // an unknown request
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command).substr(0, 20));
        const Json response = request(c.command, c.arguments);
        ASSERT_TRUE(response.is_object());
        const std::string text = response.dump();
        EXPECT_LT(text.size(), 1000u) << text.substr(0, 400);
        // The message (or the one breakpoint's answer) quotes the cut text exactly once.
        const std::string message = response["success"]
                                        ? response["body"]["breakpoints"][0].value("message", "")
                                        : response.value("message", "");
        const auto at = message.find(quoted);
        EXPECT_NE(at, std::string::npos) << message;
        EXPECT_EQ(message.find(quoted, at + 1), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace quarvo
