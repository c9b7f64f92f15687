// The client's user from the kernel's TCP socket tables.
#include "dap/PeerUser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace quarvo::dap {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// A connection closed by its client lingers in this state: the kernel shows it as nobody's, and it
// is no socket anyone can send through.
constexpr std::string_view kTimeWait = "06";

std::string readAll(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

template <class Number>
bool parseWhole(std::string_view text, Number& value, int base) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

Endpoint Endpoint::ipv4(std::uint32_t hostOrder, std::uint16_t port) {
    Endpoint e;
    e.size = 4;
    for (int i = 0; i < 4; ++i) e.address[i] = static_cast<std::uint8_t>(hostOrder >> (24 - 8 * i));
    e.port = port;
    return e;
}

Endpoint Endpoint::ipv6(const std::array<std::uint8_t, 16>& bytes, std::uint16_t port) {
    Endpoint e;
    if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin())) {
        e.size = 4;
        std::copy(bytes.begin() + 12, bytes.end(), e.address.begin());
    } else {
        e.size = 16;
        e.address = bytes;
    }
    e.port = port;
    return e;
}

std::optional<Endpoint> Endpoint::fromTable(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view hex = text.substr(0, colon);
    unsigned port = 0;
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    if (!parseWhole(text.substr(colon + 1), port, 16) || port > 0xFFFF) return std::nullopt;
    // The kernel writes each 32-bit word of the address as this machine holds it in memory, so
    // the word's bytes in memory order are the address's bytes in network order.
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t word = 0; word < hex.size() / 8; ++word) {
        std::uint32_t value = 0;
        if (!parseWhole(hex.substr(word * 8, 8), value, 16)) return std::nullopt;
        std::memcpy(bytes.data() + word * 4, &value, 4);
    }
    if (hex.size() == 8) {
        Endpoint e;
        e.size = 4;
        std::copy(bytes.begin(), bytes.begin() + 4, e.address.begin());
        e.port = static_cast<std::uint16_t>(port);
        return e;
    }
    return ipv6(bytes, static_cast<std::uint16_t>(port));
}

std::optional<std::uint32_t> socketOwner(std::span<const std::string_view> tables,
                                         const Endpoint& client, const Endpoint& server) {
    int matches = 0;
    std::optional<std::uint32_t> owner;
    for (const std::string_view table : tables) {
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
            if (state == kTimeWait) continue;
            if (Endpoint::fromTable(local) != client || Endpoint::fromTable(remote) != server)
                continue;
            // Both ends, addresses and ports: a client may bind its source to the server's own
            // port on another loopback address (127.0.0.2:P to 127.0.0.1:P), and the server's
            // accepted socket then has the client's ports the other way round. Two rows with the
            // same ends leave in doubt which is the client's.
            ++matches;
            std::uint32_t number = 0;
            owner = parseWhole(uid, number, 10) ? std::optional(number) : std::nullopt;
        }
    }
    return matches == 1 ? owner : std::nullopt;
}

std::optional<std::uint32_t> loopbackPeerUser(const Endpoint& client, const Endpoint& server) {
    // The kernel writes its table a piece at a time: sockets opened and closed meanwhile (many,
    // on a busy machine) can hide a row from one reading or show one twice. The client's socket
    // stays, so a few more readings settle it.
    for (int reading = 0; reading < 8; ++reading) {
        const std::string v4 = readAll("/proc/net/tcp");
        const std::string v6 = readAll("/proc/net/tcp6");
        const std::string_view tables[] = {v4, v6};
        if (const auto owner = socketOwner(tables, client, server)) return owner;
    }
    return std::nullopt;
}

}  // namespace quarvo::dap
