// The console test cartridge through quarvo-headless: its debug console text on standard error
// with --console, on both profiles, and nothing without it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

#if defined(QUARVO_CONSOLE_CARTRIDGE) && defined(QUARVO_HEADLESS_EXE)

struct HeadlessText {
    int status = -1;
    std::string standardError;
};

// Standard output is dropped: the console belongs on standard error.
HeadlessText runConsoleCartridge(const std::string& arguments) {
    HeadlessText run;
    const std::string command = std::string("'") + QUARVO_HEADLESS_EXE + "' '" +
                                QUARVO_CONSOLE_CARTRIDGE + "' " + arguments + " 2>&1 >/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.standardError += buffer;
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The clear is not shown on a stream, so the line written before it stays.
constexpr const char* kAllText =
    "boot\n"
    "Hello from the console cartridge\n"
    "value=42 word=1234 sp=DFEE\n"
    "name=Kubbo\n"
    "done\n";

TEST(DebugConsoleCartridge, HeadlessConsolePrintsTheProgramsTextOnBothProfiles) {
    for (const char* profile : {"", "--hardware"}) {
        const HeadlessText run =
            runConsoleCartridge(std::string("--frames 20 --console ") + profile);
        EXPECT_EQ(run.status, 0) << profile;
        EXPECT_EQ(run.standardError, kAllText) << profile;
    }
}

TEST(DebugConsoleCartridge, TextComesAsTheMachineRunsAndIsOffByDefault) {
    // The last line is written after some six frames of counting: two frames show only the rest.
    const HeadlessText early = runConsoleCartridge("--frames 2 --console");
    EXPECT_EQ(early.status, 0);
    EXPECT_EQ(early.standardError,
              std::string(kAllText).substr(0, std::string(kAllText).find("done")));

    const HeadlessText quiet = runConsoleCartridge("--frames 20");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.standardError, "");
}

#endif

}  // namespace
