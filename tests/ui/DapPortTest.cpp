// The window's debug adapter over a real loopback socket: attach to the open C cartridge, a
// breakpoint that the window's views and the client both see, a stop the user causes in the window
// reaching the client, and a second client refused.
#include <QSignalSpy>
#include <QTcpSocket>

#include "QuarvoFixture.h"
#include "dap/MessageReader.h"
#include "machine/Machine.h"
#include "ui/CQuarvoDapServer.h"
#include "ui/core/CommandIds.h"

namespace quarvo {
namespace {

using Json = dap::Json;

class DapPort : public test::QuarvoFixture {
  protected:
    void SetUp() override {
        QuarvoFixture::SetUp();
        server = std::make_unique<CQuarvoDapServer>(*app);
        QString error;
        ASSERT_TRUE(server->listen(0, error)) << error.toStdString();
        socket.connectToHost(QStringLiteral("127.0.0.1"), server->port());
        ASSERT_TRUE(waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        ASSERT_TRUE(waitFor([&] { return server->hasClient(); }));
    }
    void TearDown() override {
        socket.abort();
        server.reset();
        QuarvoFixture::TearDown();
    }

    // Sends a request; runs the event loop until its response has come.
    Json request(const std::string& command, Json arguments = Json::object()) {
        const int mine = ++seq;
        const std::string body = Json{
            {"seq", mine},
            {"type", "request"},
            {"command", command},
            {"arguments", arguments}}.dump();
        socket.write(QByteArray::fromStdString(dap::frame(body)));
        Json response;
        waitFor([&] {
            pump();
            for (const Json& m : received) {
                if (m["type"] == "response" && m["request_seq"] == mine) response = m;
            }
            return !response.is_null();
        });
        return response;
    }
    Json event(const std::string& name) {
        Json found;
        waitFor([&] {
            pump();
            for (; seen < received.size() && found.is_null(); ++seen) {
                if (received[seen]["type"] == "event" && received[seen]["event"] == name)
                    found = received[seen];
            }
            return !found.is_null();
        });
        return found;
    }
    void pump() {
        reader.feed(socket.readAll().toStdString());
        while (auto body = reader.next()) received.push_back(Json::parse(*body));
    }

    std::unique_ptr<CQuarvoDapServer> server;
    QTcpSocket socket;
    dap::MessageReader reader;
    std::vector<Json> received;
    std::size_t seen = 0;
    int seq = 0;
};

TEST_F(DapPort, AttachWithoutAnImageIsRefused) {
    request("initialize", {{"adapterID", "quarvo"}});
    const Json r = request("attach");
    EXPECT_FALSE(r["success"]);
    EXPECT_EQ(r["message"], "No image is open");
}

TEST_F(DapPort, AttachABreakpointTheWindowShowsAndStopsBothWays) {
    ASSERT_NE(open(QStringLiteral(QUARVO_CTEST_IMAGE)), nullptr);
    request("initialize", {{"adapterID", "quarvo"}});
    ASSERT_TRUE(request("attach")["success"]);
    event("initialized");
    const Json set = request("setFunctionBreakpoints", {{"breakpoints", {{{"name", "add_one"}}}}});
    ASSERT_TRUE(set["body"]["breakpoints"][0]["verified"]);
    request("configurationDone");
    EXPECT_EQ(event("stopped")["body"]["reason"], "pause");  // the window's image was suspended
    // The breakpoint is the machine's own: the window sees it as its views do.
    const Label* addOne = document()->core().symbols().find("add_one");
    ASSERT_NE(addOne, nullptr);
    EXPECT_TRUE(document()->machine().processor().memoryAttribute(addOne->address) & 1);

    request("continue", {{"threadId", 1}});
    const Json hit = event("stopped");
    EXPECT_EQ(hit["body"]["reason"], "function breakpoint");
    EXPECT_FALSE(document()->IsRunning());
    EXPECT_EQ(document()->machine().processor().pair(Processor::kPC), addOne->address);

    // Go and Suspend in the window: the client hears "continued" and a stopped "pause".
    request("setFunctionBreakpoints", {{"breakpoints", Json::array()}});
    command(ID_DEBUG_GO);
    EXPECT_FALSE(event("continued").is_null());
    command(ID_DEBUG_SUSPEND);
    EXPECT_EQ(event("stopped")["body"]["reason"], "pause");

    // A second client is closed at once, and the first goes on.
    QSignalSpy refused(server.get(), &CQuarvoDapServer::clientRefused);
    QTcpSocket second;
    second.connectToHost(QStringLiteral("127.0.0.1"), server->port());
    ASSERT_TRUE(waitFor([&] { return refused.count() == 1; }));
    EXPECT_TRUE(waitFor([&] { return second.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(request("threads")["success"]);

    // Disconnecting takes the client's breakpoints away and leaves the window as it is.
    request("setFunctionBreakpoints", {{"breakpoints", {{{"name", "add_one"}}}}});
    request("disconnect");
    EXPECT_TRUE(waitFor([&] { return !server->hasClient(); }));
    EXPECT_FALSE(document()->machine().processor().memoryAttribute(addOne->address) & 1);
}

}  // namespace
}  // namespace quarvo
