// Quarvo: `Quarvo [--go] [--follow] [--dap-port PORT] [IMAGE]` opens the image (suspended, or
// running with --go; with --follow opened again whenever it changes on disk), and with --dap-port
// also lets an editor debug it over the Debug Adapter Protocol.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/CQuarvoApp.h"
#include "ui/CQuarvoDapServer.h"
#include "ui/CQuarvoMainFrame.h"

namespace {

constexpr const char* kUsage =
    "Usage: Quarvo [--go] [--follow] [--dap-port PORT] [IMAGE]\n"
    "A Master System emulator and debugger.\n"
    "\n"
    "  IMAGE            a cartridge image (*.sms) to open, suspended\n"
    "  --go             start the image at once\n"
    "  --follow         open the image again whenever it changes on disk (this run only)\n"
    "  --dap-port PORT  let a debugger attach over the Debug Adapter Protocol on\n"
    "                   127.0.0.1:PORT (0: a free port, printed)\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n";

// "0" to "65535" only.
bool parsePort(const char* text, int& port) {
    if (text == nullptr || *text == '\0' || std::strlen(text) > 5) return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    port = std::atoi(text);
    return port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so they work without a display.
    int dapPort = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dap-port") == 0) {
            if (!parsePort(i + 1 < argc ? argv[i + 1] : nullptr, dapPort)) {
                std::fprintf(stderr, "Quarvo: --dap-port needs a port number (0-65535)\n%s",
                             kUsage);
                return 2;
            }
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("Quarvo " KUBBO_VERSION);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0' && std::strcmp(argv[i], "--go") != 0 &&
            std::strcmp(argv[i], "--follow") != 0) {
            std::fprintf(stderr, "Quarvo: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvo"));
    QApplication::setOrganizationName(QStringLiteral("Quarvo"));
    quarvo::CQuarvoApp app;
    QStringList arguments = QApplication::arguments().mid(1);
    if (const auto at = arguments.indexOf(QStringLiteral("--dap-port")); at >= 0)
        arguments.remove(at, 2);
    if (!app.InitInstance(arguments)) return 1;
    std::unique_ptr<quarvo::CQuarvoDapServer> dap;
    if (dapPort >= 0) {
        dap = std::make_unique<quarvo::CQuarvoDapServer>(app);
        QString error;
        if (!dap->listen(static_cast<std::uint16_t>(dapPort), error)) {
            std::fprintf(stderr, "Quarvo: cannot listen on 127.0.0.1:%d: %s\n", dapPort,
                         error.toLocal8Bit().constData());
            return 1;
        }
        // Editors and scripts wait for this line to know where to connect.
        std::printf("Debug adapter listening on 127.0.0.1:%u\n", dap->port());
        std::fflush(stdout);
    }
    // QUARVO_OPEN_VIEWS="ID ...": view commands run at start, for measuring the pacing with the
    // windows open (scripts/measure-pacing --views).
    for (const QString& id :
         qEnvironmentVariable("QUARVO_OPEN_VIEWS").split(u' ', Qt::SkipEmptyParts))
        if (app.mainFrame() != nullptr) app.mainFrame()->runCommand(id.toInt());
    return QApplication::exec();
}
