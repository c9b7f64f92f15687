// kubboedit entry point: the command line for now; the window comes later.
#include <cstdio>

#ifdef KUBBO_WITH_WINDOW
#include "editor/app/WindowMain.h"
#endif

int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
#ifdef KUBBO_WITH_WINDOW
        return kubbo::runWindow(argc, argv);
#endif
        std::printf("usage: kubboedit dump LIB | resave LIB OUT | export-sms LIB OUT\n");
        return 0;
    }
    std::fprintf(stderr, "kubboedit: not built yet\n");
    return 1;
}
