// kubboedit's command line: dump, resave and export-sms work on a library without a window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kubbo {

// args excludes the program name. Returns the exit status: 0 done, 1 a command failed (unreadable
// library, unwritable output, a refused cartridge image), 2 bad arguments.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same over main's arguments, with standard output and error.
int runCommandLine(int argc, char** argv);

void printUsage(std::ostream& out);

// The one argument of `kubboedit LIB`: neither a command nor an option.
bool isLibraryArgument(const std::string& argument);

}  // namespace kubbo
