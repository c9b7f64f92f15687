// kubboedit entry point: with arguments the command line runs, without them the window opens.
#include <iostream>

#include "editor/app/cli.h"

#ifdef KUBBO_WITH_WINDOW
#include "editor/app/WindowMain.h"
#endif

int main(int argc, char** argv) {
#ifdef KUBBO_WITH_WINDOW
    // `kubboedit LIB`, as a file manager starts it: the window with that library.
    if (argc == 2 && kubbo::isLibraryArgument(argv[1])) return kubbo::runWindow(argc, argv, argv[1]);
#endif
    if (argc > 1) return kubbo::runCommandLine(argc, argv);
#ifdef KUBBO_WITH_WINDOW
    return kubbo::runWindow(argc, argv);
#else
    kubbo::printUsage(std::cout);
    return 0;
#endif
}
