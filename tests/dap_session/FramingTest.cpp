// Content-Length framing: messages split anywhere, several in one piece, and broken streams.
#include <gtest/gtest.h>

#include "dap/MessageReader.h"

namespace quarvo::dap {
namespace {

TEST(DapFraming, MessagesSplitAnywhereOrSharingAPieceComeOutWhole) {
    const std::string stream = frame(R"({"a":1})") +
                               "content-length: 2\r\nContent-Type: x\r\n\r\n{}" +
                               frame("[\"\xC3\xA9\"]");
    // Every split point, fed in two pieces, and the whole stream in one.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        MessageReader reader;
        std::vector<std::string> bodies;
        reader.feed(std::string_view(stream).substr(0, cut));
        while (auto body = reader.next()) bodies.push_back(*body);
        reader.feed(std::string_view(stream).substr(cut));
        while (auto body = reader.next()) bodies.push_back(*body);
        ASSERT_FALSE(reader.broken()) << cut;
        ASSERT_EQ(bodies.size(), 3u) << cut;
        EXPECT_EQ(bodies[0], R"({"a":1})");
        EXPECT_EQ(bodies[1], "{}");
        EXPECT_EQ(bodies[2], "[\"\xC3\xA9\"]");
    }
}

TEST(DapFraming, BrokenHeadersBreakTheStream) {
    const struct {
        const char* title;
        std::string bytes;
    } cases[] = {
        {"no colon", "Content-Length 2\r\n\r\n{}"},
        {"no length", "Content-Type: json\r\n\r\n{}"},
        {"not a number", "Content-Length: 1x\r\n\r\n{}"},
        {"negative", "Content-Length: -2\r\n\r\n{}"},
        {"twice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}"},
        {"too large", "Content-Length: 99999999999\r\n\r\n"},
        {"above the limit",
         "Content-Length: " + std::to_string(MessageReader::kMaxBodyBytes + 1) + "\r\n\r\n"},
        {"a header that never ends", std::string(MessageReader::kMaxHeaderBytes + 10, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        MessageReader reader;
        reader.feed(c.bytes);
        EXPECT_FALSE(reader.next().has_value());
        EXPECT_TRUE(reader.broken());
        EXPECT_FALSE(reader.error().empty());
        reader.feed(frame("{}"));  // nothing after a break is trusted
        EXPECT_FALSE(reader.next().has_value());
    }
}

TEST(DapFraming, ABodyWaitsForAllItsBytes) {
    MessageReader reader;
    reader.feed("Content-Length: 10\r\n\r\n12345");
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.broken());
    reader.feed("67890Content-Length: 0\r\n\r\n");
    EXPECT_EQ(reader.next(), "1234567890");
    EXPECT_EQ(reader.next(), "");
    EXPECT_FALSE(reader.next().has_value());
}

}  // namespace
}  // namespace quarvo::dap
