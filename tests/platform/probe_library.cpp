// A library for the loader tests to load: one exported function.
extern "C" __attribute__((visibility("default"))) int tessel_platform_probe(int value) {
    return value * 2 + 1;
}
