// A session driven in process, as quarvo-dap drives it: requests go in as framed bytes, the
// session's messages are collected, and the worker's stop notices pass through the host's queue.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "dap/HeadlessHost.h"
#include "machine/Machine.h"

namespace quarvo::test {

class SessionRig {
  public:
    using Json = dap::Json;

    Machine machine;
    dap::HostQueue queue;
    dap::HeadlessHost host{machine, queue};
    std::vector<Json> received;  // every message the session sent, in order
    dap::MessageReader out;
    dap::Session session{host, [this](std::string_view bytes) {
                             out.feed(bytes);
                             while (auto body = out.next()) received.push_back(Json::parse(*body));
                         }};
    int seq = 0;
    std::size_t seen = 0;  // messages already looked at by waitFor

    // Sends a request and returns its response (null when none came).
    Json request(const std::string& command, Json arguments = Json::object()) {
        Json message = {{"seq", ++seq}, {"type", "request"}, {"command", command}};
        if (!arguments.is_null()) message["arguments"] = std::move(arguments);
        const int mine = seq;
        session.receive(dap::frame(message.dump()));
        for (const Json& m : received) {
            if (m["type"] == "response" && m["request_seq"] == mine) return m;
        }
        return Json();
    }

    // The entry of that name in a list of variables (null when there is none).
    static Json named(const Json& list, const std::string& name) {
        for (const Json& v : list) {
            if (v["name"] == name) return v;
        }
        return Json();
    }

    // The machine's bytes as readMemory gives them (its base64 decoded).
    std::vector<std::uint8_t> memory(const std::string& reference, int count) {
        const Json r = request("readMemory", {{"memoryReference", reference}, {"count", count}});
        std::vector<std::uint8_t> bytes;
        const std::string data = r["body"].value("data", "");
        static const std::string kDigits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::uint32_t bits = 0;
        int n = 0;
        for (char c : data) {
            if (c == '=') break;
            bits = bits << 6 | static_cast<std::uint32_t>(kDigits.find(c));
            if ((n += 6) >= 8) {
                n -= 8;
                bytes.push_back(static_cast<std::uint8_t>(bits >> n));
            }
        }
        return bytes;
    }

    // Runs the host's queue until an event of that name arrives (after those already seen).
    Json waitFor(const std::string& event,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (; seen < received.size(); ++seen) {
                if (received[seen]["type"] == "event" && received[seen]["event"] == event)
                    return received[seen++];
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return Json();
            if (auto e = queue.popFor(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)))
                host.handle(session, *e);
        }
    }

    // initialize, launch the C test cartridge stopped at its entry, and configurationDone.
    void launchStopped() {
        request("initialize", {{"adapterID", "quarvo"}, {"linesStartAt1", true}});
        request("launch", {{"program", QUARVO_CTEST_IMAGE}, {"stopOnEntry", true}});
        waitFor("initialized");
    }
    void configure() {
        request("configurationDone");
        waitFor("stopped");
    }

    Json topFrame() {
        const Json r = request("stackTrace", {{"threadId", 1}});
        return r["body"]["stackFrames"].empty() ? Json() : r["body"]["stackFrames"][0];
    }
};

}  // namespace quarvo::test
