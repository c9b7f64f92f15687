// kubboedit entry point: with arguments the command line runs, without them the window opens.
#include <iostream>

#include "editor/app/cli.h"

int main(int argc, char** argv) {
    if (argc > 1) return kubbo::runCommandLine(argc, argv);
    kubbo::printUsage(std::cout);
    return 0;
}
