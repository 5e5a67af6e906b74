// The module host: the module it finds, the controller's lock around a call, and its words when
// the module cannot be called.
#include "cli/session_lock.h"
#include "module_host/module_host.h"
#include "module_host/module_path.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using module_host::ConfigureResult;
using module_host::ModuleCall;
using module_host::ModuleHost;
using testsupport::PrintTo;

constexpr const char kNoModule[] = "/nonexistent/libqxgpibconf.so";

// A controller by its packed board and logical address, as gpib-vxi BOARD LA gives it.
ModuleCall PackedCall(unsigned board, unsigned la) {
    ModuleCall call;
    call.interfaceType = 6;
    call.resource = static_cast<std::uintptr_t>(board << 8 | la);
    return call;
}

TEST(DefaultModulePathTest, IsTheBuiltModuleBesideTheProgramsFolder) {
    // The test binary sits in the build tree's bin/, the module in its lib/.
    const std::string found = module_host::DefaultModulePath();
    ASSERT_TRUE(std::filesystem::exists(found)) << found;
    EXPECT_EQ(std::filesystem::canonical(found), std::filesystem::canonical(QXGPIBCONF_PATH));
    EXPECT_EQ(ModuleHost("").modulePath(), found);
    EXPECT_EQ(ModuleHost("x/libother.so").modulePath(), "x/libother.so");
}

struct HeldCase {
    const char* name;
    const char* held; // by another session (a controller of each case: tests run side by side)
    ModuleCall call;
};

class HeldControllerTest : public ::testing::TestWithParam<HeldCase> {};

// Another session holds the controller: a call for it by any of its names is refused before
// the module is loaded (the module's path would fail to load).
TEST_P(HeldControllerTest, IsRefusedBeforeTheModuleIsLoaded) {
    const cli::SessionLock holder(GetParam().held);
    ASSERT_EQ(holder.state(), cli::SessionLock::State::Held);
    const ConfigureResult outcome = ModuleHost(kNoModule).Configure(GetParam().call);
    EXPECT_TRUE(outcome.refused);
    EXPECT_FALSE(outcome.called);
    // The refusal names the controller as the call gave it.
    EXPECT_NE(outcome.problem.toStdString().find(" is in use by another session"),
              std::string::npos)
        << outcome.problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, HeldControllerTest,
    ::testing::Values(HeldCase{"ByName", "GPIB-VXI1::5::INSTR",
                               module_host::InstrumentCall("GPIB-VXI1::5::INSTR")},
                      HeldCase{"ByAnotherSpelling", "GPIB-VXI1::6::INSTR",
                               module_host::InstrumentCall("gpib-vxi1::6")},
                      HeldCase{"ByPackedAddress", "GPIB-VXI1::7::INSTR", PackedCall(1, 7)}),
    ::testing::PrintToStringParamName());

struct UnusableCase {
    const char* name;
    const char* modulePath;
    ModuleCall call;
    std::string problem;
};

class UnusableModuleTest : public ::testing::TestWithParam<UnusableCase> {};

// A module that cannot be loaded or lacks the function: said, nothing called, and the
// controller's lock left unmarked, so that the next session hears of no abandoned one.
TEST_P(UnusableModuleTest, IsSaidAndLeavesTheLockClean) {
    const UnusableCase& c = GetParam();
    const ModuleHost host(c.modulePath);
    const ConfigureResult first = host.Configure(c.call);
    EXPECT_FALSE(first.called);
    EXPECT_FALSE(first.refused);
    EXPECT_EQ(first.problem.left(static_cast<int>(c.problem.size())).toStdString(), c.problem);
    const ConfigureResult second = host.Configure(c.call);
    EXPECT_EQ(second.abandoned.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Modules, UnusableModuleTest,
    ::testing::Values(
        UnusableCase{"NotLoadedForAnInstrument", kNoModule,
                     module_host::InstrumentCall("GPIB-VXI2::1::INSTR"),
                     std::string("cannot load the configuration module ") + kNoModule + ": "},
        UnusableCase{"NotLoadedForAnInterface", kNoModule, module_host::InterfaceCall(0),
                     std::string("cannot load the configuration module ") + kNoModule + ": "},
        UnusableCase{"WithoutConfigureGpibVxi", NOT_A_MODULE_PATH, PackedCall(2, 2),
                     NOT_A_MODULE_PATH " has no ConfigureGpibVxi"},
        UnusableCase{"WithoutConfigureGpibIntf", NOT_A_MODULE_PATH, module_host::InterfaceCall(3),
                     NOT_A_MODULE_PATH " has no ConfigureGpibIntf"}),
    ::testing::PrintToStringParamName());

TEST(ModuleHostTest, AnInterfaceTakesNoControllersLock) {
    const cli::SessionLock holder("GPIB-VXI0::0::INSTR");
    ASSERT_EQ(holder.state(), cli::SessionLock::State::Held);
    const ConfigureResult outcome = ModuleHost(kNoModule).ConfigureInterface(0);
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.controller, "");
}

// A session that ended in configuration mode is told to the caller once the lock is held; a
// call stopped before the module runs (a signal during the loading) leaves the mark cleared.
TEST(ModuleHostTest, StepsSeeTheAbandonedSessionAndMayStopTheCall) {
    const std::string controller = "GPIB-VXI3::7::INSTR";
    {
        cli::SessionLock killed(controller);
        ASSERT_EQ(killed.state(), cli::SessionLock::State::Held);
        killed.MarkConfigMode(true);
    }
    std::string seen;
    int proceedAsked = 0;
    module_host::CallSteps steps;
    steps.locked = [&seen](const std::string& abandoned) { seen = abandoned; };
    steps.proceed = [&proceedAsked] {
        ++proceedAsked;
        return false;
    };
    const ModuleHost host(QXGPIBCONF_PATH);
    const ConfigureResult stopped = host.Configure(module_host::InstrumentCall(controller), steps);
    EXPECT_NE(seen.find("without leaving configuration mode"), std::string::npos) << seen;
    EXPECT_EQ(stopped.abandoned.toStdString(), seen);
    EXPECT_EQ(proceedAsked, 1) << "asked once the module was loaded";
    EXPECT_FALSE(stopped.called);
    EXPECT_EQ(stopped.problem.toStdString(), "");
    EXPECT_TRUE(stopped.leftConfigMode);
    EXPECT_EQ(stopped.controller, controller);

    const ConfigureResult next = host.Configure(module_host::InstrumentCall(controller), steps);
    EXPECT_EQ(next.abandoned.toStdString(), "");
}

} // namespace
