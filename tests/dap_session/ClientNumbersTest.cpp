// Numbers a client may send at their extremes (past 64 bits, negative, floats, 1e300): each
// request either answers as the address space allows or refuses with the argument's name.
#include <gtest/gtest.h>

#include "SessionRig.h"
#include "dap/DapArguments.h"

namespace quarvo {
namespace {

using Json = dap::Json;

class ClientNumbers : public ::testing::Test, protected test::SessionRig {
  protected:
    // Sends one raw body (so the numbers stay exactly as written) and returns its response.
    Json raw(const std::string& command, const std::string& arguments) {
        const std::string body = R"({"seq": )" + std::to_string(++seq) +
                                 R"(, "type": "request", "command": ")" + command +
                                 R"(", "arguments": )" + arguments + "}";
        const std::size_t before = received.size();
        session.receive(dap::frame(body));
        for (std::size_t i = before; i < received.size(); ++i) {
            if (received[i]["type"] == "response") return received[i];
        }
        return Json();
    }
};

TEST(ClientInteger, ReadsWholeNumbersInTheirRangeAndNamesTheArgumentOtherwise) {
    struct Case {
        const char* json;
        std::int64_t min, max;
        std::int64_t expected;  // when error is empty
        const char* error;
    };
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"5", 0, 10, 5, ""},
        {"-3", -5, 5, -3, ""},
        {"4.0", 0, 10, 4, ""},
        {"-9223372036854775808", kMin, kMax, kMin, ""},
        {"9223372036854775807", kMin, kMax, kMax, ""},
        {"11", 0, 10, 0, "n is out of range (0 to 10)."},
        {"-1", 0, 10, 0, "n is out of range (0 to 10)."},
        {"18446744073709551615", kMin, kMax, 0, "out of range"},
        {"18446744073709551616", kMin, kMax, 0, "out of range"},  // 2^64: a float
        {"9223372036854775808.0", kMin, kMax, 0, "out of range"},
        {"-9223372036854777856.0", kMin, kMax, 0, "out of range"},
        {"1e300", kMin, kMax, 0, "out of range"},
        {"-1e300", kMin, kMax, 0, "out of range"},
        {"2.5", 0, 10, 0, "n must be a whole number."},
        {"\"5\"", 0, 10, 0, "n must be a number."},
        {"true", 0, 10, 0, "n must be a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json value = Json::parse(c.json);
        if (std::string(c.error).empty()) {
            EXPECT_EQ(dap::integerIn(value, "n", c.min, c.max), c.expected);
            continue;
        }
        try {
            dap::integerIn(value, "n", c.min, c.max);
            ADD_FAILURE() << "accepted";
        } catch (const dap::ArgumentError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    const Json object = Json::parse(R"({"a": null, "b": 7})");
    EXPECT_EQ(dap::integerArgument(object, "a", 0, 10, 3), 3);
    EXPECT_EQ(dap::integerArgument(object, "missing", 0, 10, 3), 3);
    EXPECT_EQ(dap::integerArgument(object, "b", 0, 10, 3), 7);
    EXPECT_THROW(dap::requiredInteger(object, "a", 0, 10), dap::ArgumentError);
}

TEST_F(ClientNumbers, ExtremeNumbersInRequestsAreRefusedByNameOrAnsweredWithinTheAddressSpace) {
    launchStopped();
    configure();
    struct Case {
        const char* command;
        const char* arguments;
        const char* error;  // empty: the request succeeds
    };
    const Case cases[] = {
        // An offset that overflowed the address once answered address 0x0000.
        {"readMemory", R"({"memoryReference": "0x10", "offset": 9223372036854775807, "count": 4})",
         "offset is out of range"},
        {"readMemory",
         R"({"memoryReference": "0x10", "offset": -9223372036854775808, "count": 9223372036854775807})",
         "offset is out of range"},
        // 2^64 once read as a negative count.
        {"readMemory", R"({"memoryReference": "0x10", "count": 18446744073709551616})",
         "count is out of range"},
        {"readMemory", R"({"memoryReference": "0x10", "count": 1e300})", "count is out of range"},
        {"readMemory", R"({"memoryReference": "0x10", "count": -1})", "count is out of range"},
        {"readMemory", R"({"memoryReference": "0x10", "count": 0.5})", "whole number"},
        {"writeMemory",
         R"({"memoryReference": "0x10", "offset": 9223372036854775807, "data": "AAAA"})",
         "offset is out of range"},
        {"writeMemory",
         R"({"memoryReference": "0x10", "offset": -9223372036854775808, "data": "AAAA"})",
         "offset is out of range"},
        {"disassemble", R"({"memoryReference": "0", "instructionCount": 1e300})",
         "instructionCount is out of range"},
        {"disassemble",
         R"({"memoryReference": "0", "offset": 9223372036854775807, "instructionCount": 2})",
         "offset is out of range"},
        {"disassemble",
         R"({"memoryReference": "0", "instructionOffset": -9223372036854775808, "instructionCount": 2})",
         "instructionOffset is out of range"},
        {"setInstructionBreakpoints",
         R"({"breakpoints": [{"instructionReference": "0x10", "offset": 9223372036854775807}]})",
         "offset is out of range"},
        {"setBreakpoints", R"({"source": {"path": "main.c"}, "breakpoints": [{"line": 1e300}]})",
         "line is out of range"},
        {"setBreakpoints", R"({"source": {"path": "main.c"}, "lines": [-9223372036854775808]})",
         "line is out of range"},
        {"stackTrace", R"({"threadId": 1, "levels": 1e300})", "levels is out of range"},
        {"stackTrace", R"({"threadId": 1, "startFrame": -1e300})", "startFrame is out of range"},
        {"variables", R"({"variablesReference": 18446744073709551615})",
         "variablesReference is out of range"},
        {"setVariable", R"({"variablesReference": 1e300, "name": "A", "value": "1"})",
         "variablesReference is out of range"},
        {"dataBreakpointInfo", R"({"name": "x", "variablesReference": -1e300})",
         "variablesReference is out of range"},
        // Within range: answered as far as the address space goes.
        {"disassemble",
         R"({"memoryReference": "0", "instructionOffset": -2147483648, "instructionCount": 2})",
         ""},
        {"stackTrace", R"({"threadId": 1, "startFrame": -5, "levels": 2.0})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
        const Json response = raw(c.command, c.arguments);
        ASSERT_TRUE(response.is_object());
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(response["success"]) << response.dump();
            continue;
        }
        EXPECT_FALSE(response["success"]);
        EXPECT_NE(response.value("message", "").find(c.error), std::string::npos)
            << response.dump();
    }

    // The last byte of the address space, and what lies past it.
    const Json end =
        raw("readMemory", R"({"memoryReference": "0x10", "offset": 65519, "count": 2.0})");
    ASSERT_TRUE(end["success"]) << end.dump();
    EXPECT_EQ(end["body"]["address"], "0xFFFF");
    EXPECT_EQ(end["body"]["unreadableBytes"], 1);
    EXPECT_EQ(end["body"]["data"].get<std::string>().size(), 4u);  // one byte in base64
    // The address space wraps for a breakpoint, as the program counter does.
    const Json wrapped =
        raw("setInstructionBreakpoints",
            R"({"breakpoints": [{"instructionReference": "0x10", "offset": -17}]})");
    ASSERT_TRUE(wrapped["success"]) << wrapped.dump();
    EXPECT_EQ(wrapped["body"]["breakpoints"][0]["instructionReference"], "0xFFFF");
    const Json instructions =
        raw("disassemble",
            R"({"memoryReference": "0", "instructionOffset": -2147483648, "instructionCount": 3})");
    EXPECT_EQ(instructions["body"]["instructions"].size(), 3u);
}

TEST_F(ClientNumbers, TheResponseCarriesTheRequestsOwnSequenceNumber) {
    for (const char* seqText : {"18446744073709551615", "9223372036854775807", "4294967297"}) {
        SCOPED_TRACE(seqText);
        const std::size_t before = received.size();
        session.receive(dap::frame(std::string(R"({"seq": )") + seqText +
                                   R"(, "type": "request", "command": "initialize"})"));
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back()["request_seq"].dump(), seqText);
    }
}

}  // namespace
}  // namespace quarvo
