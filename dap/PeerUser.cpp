// The client's user from the kernel's TCP socket table.
#include "dap/PeerUser.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace quarvo::dap {

namespace {

// "0100007F:1F90" (or the IPv6 form) → the port after the colon, written in hex.
std::optional<std::uint16_t> portOf(std::string_view endpoint) {
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string_view::npos || colon + 1 >= endpoint.size()) return std::nullopt;
    unsigned port = 0;
    const char* first = endpoint.data() + colon + 1;
    const char* last = endpoint.data() + endpoint.size();
    const auto [end, error] = std::from_chars(first, last, port, 16);
    if (error != std::errc{} || end != last || port > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

std::string readAll(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

}  // namespace

std::optional<std::uint32_t> socketOwner(std::string_view table, std::uint16_t peerPort,
                                         std::uint16_t serverPort) {
    std::size_t start = 0;
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string_view::npos) end = table.size();
        std::istringstream row{std::string(table.substr(start, end - start))};
        start = end + 1;
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        if (!(row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (portOf(local) != peerPort || portOf(remote) != serverPort) continue;
        std::uint32_t owner = 0;
        const auto [last, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
        if (error == std::errc{} && last == uid.data() + uid.size()) return owner;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> loopbackPeerUser(std::uint16_t peerPort, std::uint16_t serverPort) {
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        if (const auto owner = socketOwner(readAll(path), peerPort, serverPort)) return owner;
    }
    return std::nullopt;
}

}  // namespace quarvo::dap
