// quarvo-dap: a debug adapter that editors start. It speaks the Debug Adapter Protocol on standard
// input and output and runs the machine headless in real time. Nothing but protocol messages ever
// goes to standard output: the descriptor is kept for them and standard output is pointed at
// standard error, so a stray print cannot break the stream.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "dap/HeadlessHost.h"
#include "machine/Machine.h"

namespace {

constexpr const char* kUsage =
    "Usage: quarvo-dap\n"
    "A debug adapter for Master System cartridge images: it speaks the Debug Adapter Protocol on\n"
    "standard input and output. Editors start it; see the README.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quarvo;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("quarvo-dap " KUBBO_VERSION);
            return 0;
        }
        std::fprintf(stderr, "quarvo-dap: unknown argument %s\n%s", argv[i], kUsage);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int protocolOut = ::dup(STDOUT_FILENO);
    if (protocolOut < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("quarvo-dap");
        return 1;
    }

    static Machine machine;
    dap::HostQueue queue;
    dap::HeadlessHost host(machine, queue);
    std::mutex outMutex;
    bool outBroken = false;
    dap::Session session(host, [&](std::string_view bytes) {
        std::lock_guard lock(outMutex);
        if (!outBroken && !writeAll(protocolOut, bytes)) outBroken = true;
    });

    // The reader only queues bytes; the session runs on this thread with the document.
    std::thread reader([&queue] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            queue.push(
                {dap::HostEvent::Kind::bytes, std::string(buffer, static_cast<std::size_t>(n))});
        }
        queue.push({dap::HostEvent::Kind::endOfInput, {}});
    });
    reader.detach();

    int status = 0;
    for (;;) {
        const dap::HostEvent event = queue.pop();
        if (!host.handle(session, event)) {
            if (event.kind == dap::HostEvent::Kind::bytes && !session.ended()) {
                std::fprintf(stderr, "quarvo-dap: the message stream is broken; closing\n");
                status = 1;
            }
            break;
        }
        if (outBroken) break;
    }
    if (host.document()) host.document()->shutDown();
    ::close(protocolOut);
    return status;
}
