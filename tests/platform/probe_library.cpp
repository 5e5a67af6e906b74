// A library for the loader tests to load: one exported function.
#include "../support/test_export.h"

extern "C" TEST_EXPORT int tessel_platform_probe(int value) {
    return value * 2 + 1;
}
