// A record that cannot be allocated fails the open; the close step releases the rest.
#include "fake_visa.h"
#include "link/session_state.h"

#include <new>

namespace {

// The number of nothrow allocations that still succeed; negative: all do.
int g_nothrowAllocationsLeft = -1;

} // namespace

// The link allocates its records with the nothrow form; this test binary can make one fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_nothrowAllocationsLeft == 0) {
        g_nothrowAllocationsLeft = -1;
        return nullptr;
    }
    if (g_nothrowAllocationsLeft > 0) {
        --g_nothrowAllocationsLeft;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

class AllocationFails : public LinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(AllocationFails, FailsTheOpenBeforeConfigurationMode) {
    ScriptController(ControllerImage());
    g_nothrowAllocationsLeft = GetParam();

    EXPECT_EQ(Open(), nullptr);
    g_nothrowAllocationsLeft = -1;

    EXPECT_TRUE(visa.messages.empty()) << "the caller's general message is all";
    EXPECT_EQ(visa.log.back(), "viRead(2, 255)") << "nothing after the identification";
    EXPECT_EQ(g_wConfigMode, 0);
    const std::size_t mark = visa.log.size();
    CfgCloseInstrument();
    EXPECT_EQ(visa.LogSince(mark), (std::vector<std::string>{"viClose(2)", "viClose(1)"}));
    EXPECT_EQ(g_pWorkingCfg, nullptr);
    EXPECT_EQ(g_pReferenceCfg, nullptr);
}

// The working record, then the reference record.
INSTANTIATE_TEST_SUITE_P(EachRecord, AllocationFails, ::testing::Values(0, 1));

} // namespace
