// Interrupts are noted, not obeyed, until the session's close step has run; a second SIGINT
// during the close step ends the process at once and says what that leaves behind.
#include "cli/interrupts.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(InterruptsDeathTest, TheFirstSignalIsNotedAndTheProcessGoesOn) {
    EXPECT_EXIT(
        {
            cli::CatchInterrupts();
            std::raise(SIGTERM);
            std::raise(SIGINT); // the first one stays the one noted
            std::raise(SIGPIPE);
            std::_Exit(cli::Interrupted() == SIGTERM ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(InterruptsDeathTest, ASecondSigintInTheCloseStepEndsAtOnceAndSaysSo) {
    EXPECT_EXIT(
        {
            cli::CatchInterrupts();
            std::raise(SIGINT);
            const cli::ClosingScope closing("GPIB-VXI0::0::INSTR");
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(130),
        "interrupted again; GPIB-VXI0::0::INSTR may still be in configuration mode");
}

TEST(InterruptsDeathTest, AFirstSigintInTheCloseStepLetsItEnd) {
    EXPECT_EXIT(
        {
            cli::CatchInterrupts();
            {
                const cli::ClosingScope closing("GPIB-VXI0::0::INSTR");
                std::raise(SIGINT);
            }
            std::raise(SIGINT); // after the close step: noted like any other
            std::_Exit(cli::Interrupted() == SIGINT ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace
