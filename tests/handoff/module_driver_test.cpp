// The module's ConfigureGpibIntf when the library path (set by the test's environment) offers
// no driver (HANDOFF_DRIVER_VARIANT=none) or one that lacks a function (without-enumerate,
// without-configure).
#include "handoff_support.h"
#include "module_support.h"
#include "support/modal_driver.h"
#include "support/test_os.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char kDriver[] = "libbusifcfg.so";

// Checks that the library path offers what the variant says, so that the failure below is the
// one meant.
void ExpectDriverOnPath(const std::string& variant) {
    void* driver = ::dlopen(kDriver, RTLD_LAZY | RTLD_LOCAL);
    if (variant == "none") {
        EXPECT_EQ(driver, nullptr);
    } else {
        ASSERT_NE(driver, nullptr) << ::dlerror();
        EXPECT_EQ(::dlsym(driver, "EnumerateGpibInterfaces") == nullptr,
                  variant == "without-enumerate");
        EXPECT_EQ(::dlsym(driver, "ConfigureGpibInterface") == nullptr,
                  variant == "without-configure");
    }
    if (driver != nullptr) {
        ::dlclose(driver);
    }
}

TEST(ModuleWithoutUsableDriver, ShowsTheModuleMessageBoxOnce) {
    const char* variant = std::getenv("HANDOFF_DRIVER_VARIANT");
    ASSERT_NE(variant, nullptr) << "run by CTest, which names the variant";
    ExpectDriverOnPath(variant);
    ASSERT_FALSE(testos::LibraryResident(kDriver));

    handoff::DriverScratch driver;
    const ConfigureGpibIntfFn configure = handoff::ModuleConfigureGpibIntf();
    ASSERT_NE(configure, nullptr);
    testsupport::ModalDriver watch;
    EXPECT_EQ(configure(0, 0, 0), -1);

    ASSERT_EQ(watch.seen().size(), 1u);
    EXPECT_EQ(watch.seen()[0].title, "QLN");
    EXPECT_EQ(watch.seen()[0].text, handoff::kFailureText);
    EXPECT_EQ(watch.seen()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(driver.PartialCalls().empty());
    EXPECT_FALSE(testos::LibraryResident(kDriver));
}

} // namespace
