// The client's user read from the kernel's socket tables: the row whose two ends are the
// connection's, not the server's side of it nor a client that borrowed the server's port on
// another loopback address; doubtful and unparsable rows name nobody.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstring>

#include "dap/PeerUser.h"

namespace quarvo::dap {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint16_t kServerPort = 0x1F90;

Endpoint v4(std::uint8_t last, std::uint16_t port) {
    return Endpoint::ipv4(0x7F000000u | last, port);
}

Endpoint v6Loopback(std::uint16_t port) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = 1;
    return Endpoint::ipv6(bytes, port);
}

std::string row(int slot, const char* local, const char* remote, const char* state,
                const char* uid) {
    // The kernel's columns after the user: timeout, inode, references, address and the rest.
    return "  " + std::to_string(slot) + ": " + local + " " + remote + " " + state +
           " 00000000:00000000 00:00000000 00000000 " + uid +
           "        0 4242 1 0000000000000000 20 4 30 10 -1\n";
}

// Port 0x1F90 (8080) listens on 127.0.0.1 as user 0. Rows as a little-endian machine's kernel
// writes them: each 32-bit word of the address as held in memory, the port as a number.
std::string ipv4Table() {
    return "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
           "timeout inode\n" +
           row(0, "0100007F:1F90", "00000000:0000", "0A", "0") +
           // A client of user 65534 bound to 127.0.0.2:8080 and the server's accepted socket:
           // by ports alone the two rows are the same connection.
           row(1, "0100007F:1F90", "0200007F:1F90", "01", "0") +
           row(2, "0200007F:1F90", "0100007F:1F90", "01", "65534") +
           // A plain client of user 1000 on port 50000 and the server's mirror row.
           row(3, "0100007F:1F90", "0100007F:C350", "01", "0") +
           row(4, "0100007F:C350", "0100007F:1F90", "01", "1000") +
           // A connection that has closed lingers as nobody's; another reuses its ends.
           row(5, "0100007F:C354", "0100007F:1F90", "06", "0") +
           row(6, "0100007F:C355", "0100007F:1F90", "06", "0") +
           row(7, "0100007F:C355", "0100007F:1F90", "01", "1000") +
           // Two live rows with the same ends, and one whose ends the IPv6 table names too.
           row(8, "0100007F:C356", "0100007F:1F90", "01", "1000") +
           row(9, "0100007F:C356", "0100007F:1F90", "01", "1001") +
           row(10, "0100007F:C357", "0100007F:1F90", "01", "1000") +
           row(11, "0100007F:C351", "0100007F:1F90", "01", "x1000") + "  12: garbage\n";
}

std::string ipv6Table() {
    return "  sl  local_address                         remote_address                        st "
           "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n" +
           row(0, "0000000000000000FFFF00000100007F:C357", "0000000000000000FFFF00000100007F:1F90",
               "01", "1001") +
           // An IPv6 socket of user 1002 reaching the IPv4 server through a mapped address.
           row(1, "0000000000000000FFFF00000300007F:C358", "0000000000000000FFFF00000100007F:1F90",
               "01", "1002") +
           row(2, "00000000000000000000000001000000:C359", "00000000000000000000000001000000:1F90",
               "01", "1003");
}

TEST(PeerUser, TheKernelsAddressesReadAsTheConnectionsEnds) {
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the rows are written as a little-endian kernel writes them";
    const struct {
        const char* text;
        std::optional<Endpoint> end;
    } cases[] = {
        {"0100007F:1F90", v4(1, 0x1F90)},
        {"0200007F:0000", v4(2, 0)},
        {"00000000000000000000000001000000:C359", v6Loopback(0xC359)},
        {"0000000000000000FFFF00000100007F:1F90", v4(1, 0x1F90)},  // mapped: the IPv4 end
        {"0100007F", std::nullopt},
        {"0100007F:", std::nullopt},
        {"100007F:1F90", std::nullopt},
        {"0100007F:10000", std::nullopt},
        {"0100007G:1F90", std::nullopt},
        {"0100007F:1F90x", std::nullopt},
        {"000000000000000000000000010000:1F90", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Endpoint::fromTable(c.text), c.end) << c.text;
}

TEST(PeerUser, OnlyTheRowWithBothEndsOfTheConnectionNamesItsUser) {
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the rows are written as a little-endian kernel writes them";
    const std::string v4Rows = ipv4Table();
    const std::string v6Rows = ipv6Table();
    const std::string_view tables[] = {v4Rows, v6Rows};
    const Endpoint server = v4(1, kServerPort);
    const struct {
        const char* title;
        Endpoint client, server;
        std::optional<std::uint32_t> owner;
    } cases[] = {
        {"the client that borrowed the server's port", v4(2, kServerPort), server, 65534u},
        {"a plain client, not the server's mirror", v4(1, 0xC350), server, 1000u},
        {"asked the other way round: the server's socket", server, v4(1, 0xC350), 0u},
        {"the client's port on another address", v4(4, 0xC350), server, std::nullopt},
        {"the server's port on another address", v4(1, 0xC350), v4(2, kServerPort), std::nullopt},
        {"only a closed connection's remains", v4(1, 0xC354), server, std::nullopt},
        {"a live socket beside the remains", v4(1, 0xC355), server, 1000u},
        {"two rows with the same ends", v4(1, 0xC356), server, std::nullopt},
        {"the same ends in both tables", v4(1, 0xC357), server, std::nullopt},
        {"through a mapped address", v4(3, 0xC358), server, 1002u},
        {"IPv6", v6Loopback(0xC359), v6Loopback(kServerPort), 1003u},
        {"IPv6 ends for IPv4 rows", v6Loopback(0xC350), v6Loopback(kServerPort), std::nullopt},
        {"a user that is not a number", v4(1, 0xC351), server, std::nullopt},
        {"nobody on that port", v4(1, 0xC353), server, std::nullopt},
        {"not an address", Endpoint{}, server, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(socketOwner(tables, c.client, c.server), c.owner) << c.title;
    const std::string_view none[] = {"", ""};
    EXPECT_EQ(socketOwner(none, v4(1, 0xC350), server), std::nullopt);
}

// The system's own tables: a connection of this process, in each of the kernel's formats.
TEST(PeerUser, TheSystemsTablesNameThisProcesssUser) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t port = ntohs(address.sin_port);
    const Endpoint server = Endpoint::ipv4(kLoopback, port);

    // A plain IPv4 client, and one bound to the server's port on 127.0.0.2.
    for (const std::uint32_t source : {0u, 0x7F000002u}) {
        SCOPED_TRACE(source);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(client, 0);
        if (source != 0) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(source);
            from.sin_port = htons(port);
            ASSERT_EQ(::bind(client, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        }
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        sockaddr_in mine{};
        length = sizeof mine;
        ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length), 0);
        const Endpoint end = Endpoint::ipv4(ntohl(mine.sin_addr.s_addr), ntohs(mine.sin_port));
        EXPECT_EQ(loopbackPeerUser(end, server), ::geteuid());
        const int accepted = ::accept(listener, nullptr, nullptr);
        EXPECT_GE(accepted, 0);
        ::close(client);
        ::close(accepted);
    }

    // An IPv6 socket reaching the IPv4 server through the mapped address: the IPv6 table.
    const int client = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (client >= 0) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr), 1);
        if (::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            sockaddr_in6 mine{};
            length = sizeof mine;
            ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length), 0);
            std::array<std::uint8_t, 16> bytes{};
            std::memcpy(bytes.data(), mine.sin6_addr.s6_addr, 16);
            EXPECT_EQ(loopbackPeerUser(Endpoint::ipv6(bytes, ntohs(mine.sin6_port)), server),
                      ::geteuid());
            const int accepted = ::accept(listener, nullptr, nullptr);
            if (accepted >= 0) ::close(accepted);
        }
        ::close(client);
    }
    ::close(listener);
}

}  // namespace
}  // namespace quarvo::dap
