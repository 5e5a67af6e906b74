// The module's exports as a Windows host finds them: by their undecorated names, called with
// the module's calling convention. The Qt layers are stand-ins here (no GUI application can
// be made), so the two configuration calls fail as they do in a host without one.
#include "platform/library.h"
#include "plugin/qxgpibconf.h"

#include <gtest/gtest.h>

namespace {

class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        module = loader.Load("qxgpibconf.dll");
        ASSERT_NE(module, nullptr) << loader.LastError();
    }
    void TearDown() override { loader.Unload(module); }

    template <typename Fn> Fn Find(const char* name) {
        return reinterpret_cast<Fn>(loader.FindSymbol(module, name));
    }

    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    platform::LibraryHandle module = nullptr;
};

TEST_F(Exports, TheHostFindsAndCallsAllFourByName) {
    const auto initialize = Find<InitializeFn>("Initialize");
    const auto setLanguage = Find<SetLanguageFn>("SetLanguage");
    const auto configureVxi = Find<ConfigureGpibVxiFn>("ConfigureGpibVxi");
    const auto configureIntf = Find<ConfigureGpibIntfFn>("ConfigureGpibIntf");
    ASSERT_NE(initialize, nullptr);
    ASSERT_NE(setLanguage, nullptr);
    ASSERT_NE(configureVxi, nullptr);
    ASSERT_NE(configureIntf, nullptr);
    EXPECT_EQ(initialize(), 0);
    EXPECT_EQ(setLanguage(9), 0);
    EXPECT_EQ(configureVxi(0, 6, 0), -1);
    EXPECT_EQ(configureIntf(1, 0, 0), -1);
    // Calls in a row: a wrong calling convention would have unbalanced the stack by now.
    EXPECT_EQ(initialize(), 0);
}

TEST_F(Exports, TheDecoratedNamesAreNotExported) {
    for (const char* name : {"ConfigureGpibVxi@12", "_ConfigureGpibVxi@12", "ConfigureGpibIntf@12",
                             "Initialize@0", "SetLanguage@4"}) {
        EXPECT_EQ(loader.FindSymbol(module, name), nullptr) << name;
    }
}

} // namespace
