// The close step as a host learns of it: a close step that cannot send "6" or STX ends the
// session as the sheets were closed (the result stays 0), shows the person that the
// controller may still be in configuration mode, and sets the application's property false;
// one that leaves configuration mode sets it true and shows nothing more.
#include "e2e_session.h"

#include "plugin/qxgpibconf.h"
#include "support/case_name.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

struct CloseCase {
    const char* name;
    nlohmann::json faults; // the controller's, none for a close step that works
    bool left;
};

using testsupport::PrintTo;

class CloseStep : public E2eSession, public testing::WithParamInterface<CloseCase> {};

// The writes of a session that is only opened and closed: *IDN?, CONF, 8, then 6 (the fourth).
constexpr int kLeaveWrite = 3;

TEST_P(CloseStep, IsToldToTheHostAndThePerson) {
    const CloseCase& c = GetParam();
    Simulate(c.faults.is_null() ? nlohmann::json::object() : nlohmann::json{{"faults", c.faults}});
    qApp->setProperty(kQxgpibconfConfigModeLeftProperty, QVariant());
    driver_.Then(
        [&](QWidget* sheet) { QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton); });

    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    const QVariant left = qApp->property(kQxgpibconfConfigModeLeftProperty);
    ASSERT_TRUE(left.isValid());
    EXPECT_EQ(left.toBool(), c.left);
    if (c.left) {
        EXPECT_TRUE(driver_.seen().empty());
        return;
    }
    // After the sheet: the one message, the link having shown none for these steps.
    ASSERT_EQ(driver_.seen().size(), 1U);
    EXPECT_TRUE(driver_.seen()[0].text.contains("may still be in configuration mode"));
    EXPECT_TRUE(driver_.seen()[0].text.contains("Switch the instrument off and on again"));
    EXPECT_EQ(driver_.seen()[0].title, "QLN");
    const auto writes = Writes();
    ASSERT_GE(writes.size(), static_cast<std::size_t>(kLeaveWrite + 1));
    EXPECT_EQ(writes[kLeaveWrite], "36");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CloseStep,
    testing::Values(CloseCase{"Works", nullptr, true},
                    CloseCase{"WriteFault", {{"write", {{"skip", kLeaveWrite}}}}, false},
                    CloseCase{
                        "ConnectionLost", {{"connectionLost", {{"skip", kLeaveWrite}}}}, false}),
    [](const testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

} // namespace
