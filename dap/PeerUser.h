// Who is on the other end of a loopback TCP connection: the kernel's socket table names the user
// that owns the client's socket, so the window's debug port can take only its own user's editor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarvo::dap {

// One end of a connection: an IPv4 address (4 bytes) or an IPv6 one (16 bytes) in network order,
// and a port. An IPv4-mapped IPv6 address is held as the IPv4 address it maps, so both forms of
// the same end compare equal.
struct Endpoint {
    std::array<std::uint8_t, 16> address{};
    std::uint8_t size = 0;  // 4 or 16; 0: not an address
    std::uint16_t port = 0;

    // `hostOrder` as an integer: 127.0.0.1 is 0x7F000001.
    static Endpoint ipv4(std::uint32_t hostOrder, std::uint16_t port);
    static Endpoint ipv6(const std::array<std::uint8_t, 16>& bytes, std::uint16_t port);
    // An address:port as a socket table writes it ("0100007F:1F90", or 32 hex digits for IPv6);
    // std::nullopt when it is not one.
    static std::optional<Endpoint> fromTable(std::string_view text);

    bool operator==(const Endpoint&) const = default;
};

// The owner of the client's socket of the connection `client` → `server`, read from socket tables
// in the format of /proc/net/tcp and /proc/net/tcp6: the row whose local end is `client` and whose
// remote end is `server`. std::nullopt unless exactly one live row matches and names its user as a
// number: a user is named only when the tables leave no doubt which socket is the client's.
std::optional<std::uint32_t> socketOwner(std::span<const std::string_view> tables,
                                         const Endpoint& client, const Endpoint& server);

// The same from the system's tables; std::nullopt when they cannot be read or do not name one
// such socket.
std::optional<std::uint32_t> loopbackPeerUser(const Endpoint& client, const Endpoint& server);

}  // namespace quarvo::dap
