// Runs the quarvo-headless executable with arguments and collects its exit status and output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace quarvo {

#ifdef QUARVO_HEADLESS_EXE
struct RunResult {
    int status = -1;
    std::string output;  // standard error and standard output together
};

inline RunResult runHeadless(const std::string& arguments) {
    RunResult result;
    const std::string command = std::string("'") + QUARVO_HEADLESS_EXE + "' " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
    const int raw = ::pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}
#endif

}  // namespace quarvo
