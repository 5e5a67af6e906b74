// The session's close step frees the scratch record the session made with the two records of
// the link, and still takes the controller out of configuration mode.
#include "page_harness.h"

#include "link/session_state.h"
#include "session/session.h"

#include <string>
#include <vector>

namespace {

TEST_F(PageTest, TheCloseStepFreesAllThreeRecordsThenLeavesConfigurationMode) {
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    ASSERT_NE(g_pScratchCfg, nullptr);

    EXPECT_TRUE(CfgCloseSession());

    EXPECT_EQ(g_pScratchCfg, nullptr);
    EXPECT_EQ(g_pWorkingCfg, nullptr);
    EXPECT_EQ(g_pReferenceCfg, nullptr);
    EXPECT_EQ(controller_.sent, (std::vector<std::string>{"6", "\x02"}));
}

} // namespace
