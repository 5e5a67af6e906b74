/*
 * Prints the broken invariant to standard error, then aborts so that the fuzzer sees a crash.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
