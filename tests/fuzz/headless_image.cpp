// Fuzz target: random bytes as a cartridge image file, read from disk by the headless runner
// (header rule, size checks, self-test, reset) and run for one frame.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "HeadlessSession.h"
#include "machine/ImageFile.h"

namespace {

// One scratch file per process. libFuzzer ends a bounded run with exit(), which removes it; a plain
// array outlives every static destructor.
char scratchPath[64];

void removeScratch() {
    std::remove(scratchPath);
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        std::snprintf(scratchPath, sizeof scratchPath, "/tmp/quarvo_fuzz_headless_%d.sms",
                      static_cast<int>(::getpid()));
        std::atexit(removeScratch);
        return std::string(scratchPath);
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    quarvo::HeadlessSession session;
    const std::string message = session.open(path);
    const quarvo::ImageLayout layout = quarvo::imageLayout(size);
    const bool runnable = layout.wholeBanks && layout.size != 0 &&
                          layout.size / quarvo::kImageBankSize <= quarvo::kImageMaxBanks;
    // The size alone decides whether the file opens, and whether a header was dropped.
    check(message.empty() == runnable);
    check(!runnable || session.headerSkipped() == (layout.offset != 0));
    if (runnable) {
        session.run(1, {});
        check(session.framesRun() <= 1);
        check(!session.stopReason().empty());
    }
    return 0;
}
