// Quarvo: `Quarvo [--go] [IMAGE]` opens the image (suspended, or running with --go).
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "ui/CQuarvoApp.h"

namespace {

constexpr const char* kUsage =
    "Usage: Quarvo [--go] [IMAGE]\n"
    "A Master System emulator and debugger.\n"
    "\n"
    "  IMAGE      a cartridge image (*.sms) to open, suspended\n"
    "  --go       start the image at once\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("Quarvo Version 0.02");
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0' && std::strcmp(argv[i], "--go") != 0) {
            std::fprintf(stderr, "Quarvo: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvo"));
    QApplication::setOrganizationName(QStringLiteral("Quarvo"));
    quarvo::CQuarvoApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
