// The client's user read from the kernel's socket table: the client's row, not the server's side
// of the same connection, in either table format; rows that do not parse are passed over.
#include <gtest/gtest.h>

#include "dap/PeerUser.h"

namespace quarvo::dap {
namespace {

// Port 0x1F90 (8080) listens; a client on 0xC350 (50000) of user 1000 is connected to it, and the
// server's own accepted socket (user 0) is the mirror row.
constexpr std::string_view kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "111 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000     0        0 "
    "222 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "333 1 0000000000000000 20 4 30 10 -1\n"
    "   3: garbage\n"
    "   4: 0100007F:C351 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  x1000       0\n"
    "   5: 00000000000000000000000001000000:C352 00000000000000000000000001000000:1F90 01 "
    "00000000:00000000 00:00000000 00000000  1001        0 444\n";

TEST(PeerUser, TheClientsRowNamesItsUser) {
    struct Case {
        std::uint16_t peer, server;
        std::optional<std::uint32_t> owner;
    };
    const Case cases[] = {
        {0xC350, 0x1F90, 1000u},         // the client's row, not the server's mirror (user 0)
        {0x1F90, 0xC350, 0u},            // asked the other way round: the server's socket
        {0xC352, 0x1F90, 1001u},         // the IPv6 table's format
        {0xC351, 0x1F90, std::nullopt},  // a user that is not a number
        {0xC353, 0x1F90, std::nullopt},  // nobody on that port
        {0xC350, 0x1F91, std::nullopt},  // connected to another port
    };
    for (const Case& c : cases) {
        EXPECT_EQ(socketOwner(kTable, c.peer, c.server), c.owner) << std::hex << c.peer;
    }
    EXPECT_EQ(socketOwner("", 0xC350, 0x1F90), std::nullopt);
}

}  // namespace
}  // namespace quarvo::dap
