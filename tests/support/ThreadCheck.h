// The plain checks of the ThreadSanitizer programs, which use no test framework: a failed check
// prints what failed and makes the program exit non-zero.
#pragma once

#include <cstdio>

namespace quarvo::test {

inline int threadCheckFailures = 0;

inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++threadCheckFailures;
    }
}

}  // namespace quarvo::test
