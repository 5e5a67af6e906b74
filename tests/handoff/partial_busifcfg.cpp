// A driver configuration library that lacks one of its two functions (BUSIFCFG_WITHOUT_ENUMERATE
// or BUSIFCFG_WITHOUT_CONFIGURE). The function it has notes each call in the file named by
// TESSEL_BUSIFCFG_PARTIAL_RECORD, so a test can tell that it was never called.
#include "../support/test_export.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Note(const char* function) {
    const char* path = std::getenv("TESSEL_BUSIFCFG_PARTIAL_RECORD");
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", function);
        std::fclose(file);
    }
}

} // namespace

#ifndef BUSIFCFG_WITHOUT_ENUMERATE
// One interface with key 0.
extern "C" TEST_EXPORT std::int32_t EnumerateGpibInterfaces(void* table) {
    Note("EnumerateGpibInterfaces");
    std::memset(table, 0, 26804);
    const std::uint32_t count = 1;
    std::memcpy(static_cast<unsigned char*>(table) + 26800, &count, sizeof count);
    return 1;
}
#endif

#ifndef BUSIFCFG_WITHOUT_CONFIGURE
extern "C" TEST_EXPORT std::int32_t ConfigureGpibInterface(void*) {
    Note("ConfigureGpibInterface");
    return 0;
}
#endif
