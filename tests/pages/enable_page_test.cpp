// The Enable Resets and States page as a person uses it: five "Enable" boxes, stored when the
// page is left; the accessors carry the sense of each record bit.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "pages/CCfgEnable.h"

#include <QAbstractButton>

#include <cstring>
#include <ostream>

namespace {

using E = CCfgEnable;

class EnablePage : public PageTest {
protected:
    bool Run(const std::function<void(E&)>& body) { return RunOnPage<E>(body); }
};

struct BoxCase {
    int id;
    std::uint8_t CfgRecord::*flags;
    std::uint8_t bit;
    bool setWhenEnabled; // the sense of the record bit
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.id;
}

const BoxCase kBoxes[] = {
    {E::kIdFailedResetBit, &CfgRecord::ctlFlags, 0x01, true},
    {E::kIdSysfailMonitor, &CfgRecord::ctlFlags, 0x02, false},
    {E::kIdButtonSysreset, &CfgRecord::resetFlags, 0x01, false},
    {E::kIdButtonLocalReset, &CfgRecord::resetFlags, 0x04, false},
    {E::kIdSysresetLocalReset, &CfgRecord::resetFlags, 0x02, false},
};

bool Enabled(const CfgRecord& r, const BoxCase& c) {
    return ((r.*c.flags & c.bit) != 0) == c.setWhenEnabled;
}

// Every box disabled, and other fields away from the factory values.
CfgRecord AllDisabled() {
    CfgRecord r = FactoryRecord();
    for (const BoxCase& c : kBoxes) {
        r.*c.flags = static_cast<std::uint8_t>(c.setWhenEnabled ? (r.*c.flags & ~c.bit)
                                                                : (r.*c.flags | c.bit));
    }
    r.servantArea = 5;
    r.logicalAddr = 77;
    return r;
}

TEST_F(EnablePage, EveryBoxReadsEnableAndTheStatusIsDisabled) {
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    Run([&](E& page) {
        for (const BoxCase& c : kBoxes) {
            QAbstractButton* box = hands::Button(page, c.id);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("Enable")) << c.id;
            EXPECT_TRUE(box->isChecked()) << c.id;
        }
        EXPECT_FALSE(hands::Enabled(page, CCfgPage::kIdReturnValue));
        EXPECT_EQ(hands::Text(page, CCfgPage::kIdReturnValue), QStringLiteral("0"));
    });
}

class EnableBox : public EnablePage, public ::testing::WithParamInterface<BoxCase> {};

// Unchecking a box changes its bit, in the bit's own sense, when the page is left, and nothing
// else; checking it again puts the bit back.
TEST_P(EnableBox, StoredWithItsBitWhenThePageIsLeft) {
    const BoxCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    Run([&](E& page) {
        const CfgRecord before = Scratch();
        hands::Click(hands::Button(page, c.id));
        EXPECT_TRUE(Enabled(Scratch(), c)) << "stored before the page was left";
        SwitchAwayAndBack();
        EXPECT_FALSE(Enabled(Scratch(), c));
        EXPECT_FALSE(hands::Checked(page, c.id));
        CfgRecord expected = before;
        expected.*c.flags = static_cast<std::uint8_t>(expected.*c.flags ^ c.bit);
        EXPECT_EQ(std::memcmp(&expected, &Scratch(), sizeof expected), 0);

        hands::Click(hands::Button(page, c.id));
        SwitchAwayAndBack();
        EXPECT_EQ(std::memcmp(&before, &Scratch(), sizeof before), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Boxes, EnableBox, ::testing::ValuesIn(kBoxes));

// OK with this page current stores the boxes into the working record; Cancel leaves it as it
// was, byte for byte.
class EnableClose : public EnablePage, public ::testing::WithParamInterface<bool> {};

TEST_P(EnableClose, OkStoresCancelKeeps) {
    const bool ok = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    const CfgRecord before = Working();
    const bool accepted = Run([&](E& page) {
        for (const BoxCase& c : kBoxes) {
            hands::Click(hands::Button(page, c.id));
        }
        if (ok) {
            ClickAdvancedOk();
        } else {
            ClickAdvancedCancel();
        }
    });
    EXPECT_EQ(accepted, ok);
    for (const BoxCase& c : kBoxes) {
        EXPECT_EQ(Enabled(Working(), c), !ok) << c.id;
    }
    if (!ok) {
        EXPECT_EQ(std::memcmp(&before, &Working(), sizeof before), 0);
    }
    EXPECT_EQ(gpib_->IsModified(), ok);
}

INSTANTIATE_TEST_SUITE_P(OkOrCancel, EnableClose, ::testing::Bool());

// "Restore Only Current Page Settings" checks all five boxes and stores them; nothing else of
// the scratch record changes.
TEST_F(EnablePage, RevertThisPageTouchesOnlyItsFields) {
    ASSERT_NO_FATAL_FAILURE(Open(AllDisabled()));
    Run([&](E& page) {
        const CfgRecord before = Scratch();
        for (const BoxCase& c : kBoxes) {
            EXPECT_FALSE(hands::Checked(page, c.id)) << c.id;
        }
        RevertWith(page, E::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        CfgRecord expected = before;
        const CfgRecord factory = FactoryRecord();
        expected.ctlFlags =
            static_cast<std::uint8_t>((before.ctlFlags & ~0x03) | (factory.ctlFlags & 0x03));
        expected.resetFlags =
            static_cast<std::uint8_t>((before.resetFlags & ~0x07) | (factory.resetFlags & 0x07));
        EXPECT_EQ(std::memcmp(&expected, &Scratch(), sizeof expected), 0);
        for (const BoxCase& c : kBoxes) {
            EXPECT_TRUE(hands::Checked(page, c.id)) << c.id;
            EXPECT_TRUE(Enabled(Scratch(), c)) << c.id;
        }
        EXPECT_EQ(hands::Text(page, CCfgPage::kIdReturnValue), QStringLiteral("0"));
        EXPECT_FALSE(page.IsModified());
    });
}

} // namespace
