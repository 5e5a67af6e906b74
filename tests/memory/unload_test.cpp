// Loading and unloading the module: after a whole call and dlclose, neither the module nor a
// library it bound for the call is still mapped into the process, time after time.
#include "plugin/qxgpibconf.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The lines of /proc/self/maps that name file.
std::string Mapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    std::string found;
    for (std::string line; std::getline(maps, line);) {
        if (line.find(file) != std::string::npos) {
            found += line + "\n";
        }
    }
    return found;
}

TEST(Unload, NothingOfTheModuleStaysMappedAfterDlclose) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TESSEL_BUSIFCFG_CONFIG", TESSEL_BUSIFCFG_CONFIG_FILE, 1);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        void* module = dlopen(TESSEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        EXPECT_NE(Mapped("libqxgpibconf.so"), "");
        auto* initialize = reinterpret_cast<InitializeFn>(dlsym(module, "Initialize"));
        auto* configure = reinterpret_cast<ConfigureGpibIntfFn>(dlsym(module, "ConfigureGpibIntf"));
        ASSERT_NE(initialize, nullptr);
        ASSERT_NE(configure, nullptr);
        EXPECT_EQ(initialize(), 0);
        // A whole hand-off to the stand-in driver library, which answers 42 without a dialog.
        EXPECT_EQ(configure(1, 0, 0), 42);
        EXPECT_EQ(dlclose(module), 0);
        EXPECT_EQ(Mapped("libqxgpibconf.so"), "");
        EXPECT_EQ(Mapped("libbusifcfg.so"), "");
    }
}

} // namespace
