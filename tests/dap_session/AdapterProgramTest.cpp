// quarvo-dap as editors start it: a stream it cannot read ends it with a message on standard
// error that says what was wrong with the stream.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

#ifdef QUARVO_DAP_EXE
// Feeds `input` (as printf's format) to quarvo-dap; its standard error and exit status.
std::pair<std::string, int> runAdapter(const std::string& input) {
    const std::string command = "printf '" + input + "' | '" QUARVO_DAP_EXE "' 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {"popen failed", -1};
    std::string said;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
    const int status = ::pclose(pipe);
    return {said, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
#endif

TEST(AdapterProgram, ABrokenStreamIsReportedWithItsReason) {
#ifndef QUARVO_DAP_EXE
    GTEST_SKIP() << "quarvo-dap is not built in this tree";
#else
    const struct {
        const char* input;
        const char* said;
    } cases[] = {
        {"Content-Length: 20000000\\r\\n\\r\\n",
         "quarvo-dap: the message stream is broken: a message body over 16 MB; closing\n"},
        {"Length 2\\r\\n\\r\\n{}",
         "quarvo-dap: the message stream is broken: a malformed header: a line without a name; "
         "closing\n"},
    };
    for (const auto& c : cases) {
        const auto [said, status] = runAdapter(c.input);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(status, 1);
    }
#endif
}

}  // namespace
