// Who is on the other end of a loopback TCP connection: the kernel's socket table names the user
// that owns the client's socket, so the window's debug port can take only its own user's editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvo::dap {

// The owner of the socket whose local port is `peerPort` and whose remote port is `serverPort`,
// read from a socket table in the format of /proc/net/tcp; std::nullopt when no row matches.
std::optional<std::uint32_t> socketOwner(std::string_view table, std::uint16_t peerPort,
                                         std::uint16_t serverPort);

// The same from the system's tables (/proc/net/tcp and /proc/net/tcp6); std::nullopt when they
// cannot be read or name no such socket.
std::optional<std::uint32_t> loopbackPeerUser(std::uint16_t peerPort, std::uint16_t serverPort);

}  // namespace quarvo::dap
