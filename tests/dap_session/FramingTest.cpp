// Content-Length framing: messages split anywhere, several in one piece, and broken streams with
// the reason each broke.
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

TEST(DapFraming, BrokenHeadersBreakTheStreamAndSayWhy) {
    const std::string malformed = "a malformed header: ";
    const std::string notANumber = malformed + "a Content-Length that is not one number";
    const std::string overLimit = "a message body over 16 MB";
    const struct {
        const char* title;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"no colon", "Content-Length 2\r\n\r\n{}", malformed + "a line without a name"},
        {"no length", "Content-Type: json\r\n\r\n{}", malformed + "no Content-Length"},
        {"not a number", "Content-Length: 1x\r\n\r\n{}", notANumber},
        {"negative", "Content-Length: -2\r\n\r\n{}", notANumber},
        {"twice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", notANumber},
        {"too large", "Content-Length: 99999999999\r\n\r\n", overLimit},
        {"past any number", "Content-Length: 99999999999999999999999999\r\n\r\n", overLimit},
        {"above the limit",
         "Content-Length: " + std::to_string(MessageReader::kMaxBodyBytes + 1) + "\r\n\r\n",
         overLimit},
        {"20 MB", "Content-Length: 20000000\r\n\r\n", overLimit},
        {"a header that never ends", std::string(MessageReader::kMaxHeaderBytes + 10, 'x'),
         "a header over 4 KB"},
        {"a header that ends too late",
         "Content-Type: " + std::string(MessageReader::kMaxHeaderBytes, 'x') + "\r\n\r\n{}",
         "a header over 4 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        MessageReader reader;
        reader.feed(c.bytes);
        EXPECT_FALSE(reader.next().has_value());
        EXPECT_TRUE(reader.broken());
        EXPECT_EQ(reader.error(), c.why);
        reader.feed(frame("{}"));  // nothing after a break is trusted
        EXPECT_FALSE(reader.next().has_value());
    }
    // A body at the limit is whole.
    MessageReader reader;
    reader.feed("Content-Length: " + std::to_string(MessageReader::kMaxBodyBytes) + "\r\n\r\n");
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.broken());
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
