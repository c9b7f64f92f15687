// The protocol's framing over a byte stream: "Content-Length: N\r\n\r\n" and N bytes of JSON.
// Bytes arrive in any pieces; a header that is malformed or too long, or a body above the limit,
// breaks the stream, and the connection is then closed (nothing after it can be trusted).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarvo::dap {

class MessageReader {
  public:
    static constexpr std::size_t kMaxHeaderBytes = 4096;
    static constexpr std::size_t kMaxBodyBytes = 16u << 20;

    // Appends bytes from the stream. Ignored once broken.
    void feed(std::string_view bytes);
    // The next whole message body, if one has arrived.
    std::optional<std::string> next();
    bool broken() const { return broken_; }
    // Why the stream broke, for the diagnostics: "a message body over 16 MB" and the like.
    const std::string& error() const { return error_; }

  private:
    bool parseHeader(std::string_view header);
    void fail(std::string why);

    std::string buffer_;
    std::size_t consumed_ = 0;  // bytes of buffer_ already taken
    std::size_t bodyLength_ = 0;
    bool inBody_ = false;
    bool broken_ = false;
    std::string error_;
};

// A message body with its header, ready to send.
std::string frame(std::string_view body);

}  // namespace quarvo::dap
