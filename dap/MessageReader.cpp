// Content-Length framing.
#include "dap/MessageReader.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

namespace quarvo::dap {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string headerTooLong() {
    return "a header over " + std::to_string(MessageReader::kMaxHeaderBytes >> 10) + " KB";
}

}  // namespace

void MessageReader::fail(std::string why) {
    broken_ = true;
    error_ = std::move(why);
    buffer_.clear();
    consumed_ = 0;
}

void MessageReader::feed(std::string_view bytes) {
    if (broken_) return;
    // Drop what was taken before growing, so a long session does not keep every message.
    if (consumed_ > 0 && consumed_ >= buffer_.size() / 2) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(bytes);
}

bool MessageReader::parseHeader(std::string_view header) {
    std::optional<std::size_t> length;
    while (!header.empty()) {
        const std::size_t end = header.find("\r\n");
        const std::string_view line = header.substr(0, end);
        header.remove_prefix(end == std::string_view::npos ? header.size() : end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            fail("a malformed header: a line without a name");
            return false;
        }
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (!equalsIgnoringCase(name, "Content-Length")) continue;  // Content-Type and the like
        std::size_t n = 0;
        auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        // A number too long for any length is a body over the limit, and said so.
        if (error == std::errc::result_out_of_range && ptr == value.data() + value.size() &&
            !length) {
            n = SIZE_MAX;
            error = std::errc();
        }
        if (error != std::errc() || ptr != value.data() + value.size() || value.empty() || length) {
            fail("a malformed header: a Content-Length that is not one number");
            return false;
        }
        length = n;
    }
    if (!length) {
        fail("a malformed header: no Content-Length");
        return false;
    }
    if (*length > kMaxBodyBytes) {
        fail("a message body over " + std::to_string(kMaxBodyBytes >> 20) + " MB");
        return false;
    }
    bodyLength_ = *length;
    return true;
}

std::optional<std::string> MessageReader::next() {
    if (broken_) return std::nullopt;
    const std::string_view pending = std::string_view(buffer_).substr(consumed_);
    if (!inBody_) {
        const std::size_t end = pending.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            if (pending.size() > kMaxHeaderBytes) fail(headerTooLong());
            return std::nullopt;
        }
        if (end > kMaxHeaderBytes) {
            fail(headerTooLong());
            return std::nullopt;
        }
        if (!parseHeader(pending.substr(0, end))) return std::nullopt;
        consumed_ += end + 4;
        inBody_ = true;
    }
    if (buffer_.size() - consumed_ < bodyLength_) return std::nullopt;
    std::string body = buffer_.substr(consumed_, bodyLength_);
    consumed_ += bodyLength_;
    inBody_ = false;
    return body;
}

std::string frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace quarvo::dap
