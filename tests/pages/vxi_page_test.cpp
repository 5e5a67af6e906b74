// The VXI page as a person uses it: the logical address is committed when the field is left,
// the buttons when the page is left or applied.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "framework/property_sheet.h"
#include "session/session.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <ostream>

namespace {

using V = CCfgVXI;

class VxiPage : public PageTest {
protected:
    CCfgVXI& page() { return *vxi_; }

    // Opens the sheet on the VXI page.
    int RunOnVxi(const std::function<void()>& body) {
        return RunGeneralSheet([&] {
            ClickTab(1);
            ASSERT_EQ(g_sheetGeneral.GetActiveIndex(), 1);
            body();
        });
    }
    void EnterLogicalAddress(const QString& text) {
        QLineEdit* field = hands::Edit(page(), V::kIdLogicalAddr);
        hands::TypeInto(field, text);
        hands::PressTab(field);
    }
    // The page's view of the record: logical address, Slot 0, A24, message based.
    struct Shown {
        QString logicalAddr;
        bool slot0;
        bool a24;
        bool a32;
        bool messageBased;
        bool registerBased;
        QString status;
        bool operator==(const Shown&) const = default;
    };
    Shown Controls() {
        return Shown{hands::Text(page(), V::kIdLogicalAddr),
                     hands::Checked(page(), V::kIdSlot0),
                     hands::Checked(page(), V::kIdA24),
                     hands::Checked(page(), V::kIdA32),
                     hands::Checked(page(), V::kIdMessageBased),
                     hands::Checked(page(), V::kIdRegisterBased),
                     hands::Text(page(), CCfgPage::kIdReturnValue)};
    }
};

// A controller configured away from the factory values.
CfgRecord Configured() {
    CfgRecord r = FactoryRecord();
    r.logicalAddr = 77;
    CfgSetSlot0Device(&r, 0);
    CfgSetSlaveA24(&r, 0);
    CfgSetMessageBased(&r, 0);
    r.gpibPrimaryAddr = 12;
    return r;
}

TEST_F(VxiPage, ShowsTheRecord) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        EXPECT_EQ(Controls(), (Shown{"77", false, false, true, false, true, "0"}));
        EXPECT_TRUE(page().IsShown());
        EXPECT_FALSE(page().IsModified());
    });
}

struct LogicalCase {
    const char* typed;
    std::uint8_t stored;
    const char* shown;
};
void PrintTo(const LogicalCase& c, std::ostream* os) {
    *os << c.typed;
}

class VxiLogicalAddress : public VxiPage, public ::testing::WithParamInterface<LogicalCase> {};

// The setter takes the low 8 bits; the field then shows what the record holds.
TEST_P(VxiLogicalAddress, TypeAndLeave) {
    const LogicalCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        EnterLogicalAddress(QString::fromLatin1(c.typed));
        EXPECT_EQ(Working().logicalAddr, c.stored);
        EXPECT_EQ(hands::Text(page(), V::kIdLogicalAddr), QString::fromLatin1(c.shown));
        EXPECT_EQ(hands::Text(page(), CCfgPage::kIdReturnValue), QStringLiteral("0"));
        EXPECT_TRUE(page().IsModified());
        EXPECT_TRUE(ApplyEnabled());
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, VxiLogicalAddress,
                         ::testing::Values(LogicalCase{"300", 44, "44"}, LogicalCase{"256", 0, "0"},
                                           LogicalCase{"255", 255, "255"},
                                           LogicalCase{"017", 17, "17"}));

TEST_F(VxiPage, LeavingTheUnchangedAddressDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        EnterLogicalAddress(QStringLiteral("77"));
        EXPECT_FALSE(page().IsModified());
        EXPECT_FALSE(ApplyEnabled());
    });
}

TEST_F(VxiPage, TheLogicalAddressTakesDigitsOnly) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        QLineEdit* field = hands::Edit(page(), V::kIdLogicalAddr);
        hands::TypeInto(field, QStringLiteral("1b-2"));
        EXPECT_EQ(field->text(), QStringLiteral("12"));
        EXPECT_EQ(beeps_, 2);
    });
}

// A click on a radio button or on the check box only marks the page; leaving the page stores
// all of them.
TEST_F(VxiPage, ButtonsAreStoredWhenThePageIsLeft) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        for (int id : {V::kIdSlot0, V::kIdA24, V::kIdMessageBased}) {
            hands::Click(hands::Button(page(), id));
        }
        EXPECT_TRUE(page().IsModified());
        EXPECT_EQ(CfgGetSlot0Device(&Working()), 0);
        EXPECT_EQ(CfgGetSlaveA24(&Working()), 0);
        EXPECT_EQ(CfgGetMessageBased(&Working()), 0);
        ClickTab(0);
        EXPECT_EQ(g_sheetGeneral.GetActiveIndex(), 0);
        EXPECT_EQ(CfgGetSlot0Device(&Working()), 1);
        EXPECT_EQ(CfgGetSlaveA24(&Working()), 1);
        EXPECT_EQ(CfgGetMessageBased(&Working()), 1);
    });
}

// Every activation shows what the record holds now.
TEST_F(VxiPage, RefreshesAtEveryActivation) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        ClickTab(0);
        // Something else changed the record meanwhile (the Advanced sheet, a revert).
        Working().logicalAddr = 5;
        CfgSetSlot0Device(&Working(), 1);
        ClickTab(1);
        EXPECT_EQ(Controls(), (Shown{"5", true, false, true, false, true, "0"}));
    });
}

// Apply stores the buttons and shows the record's values with a status of 0.
TEST_F(VxiPage, ApplyStoresTheButtonsAndShowsTheRecord) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        hands::Click(hands::Button(page(), V::kIdA24));
        ClickApply();
        ActivateSheet();
        EXPECT_FALSE(ApplyEnabled());
        EXPECT_EQ(CfgGetSlaveA24(&Working()), 1);
        EXPECT_EQ(Controls(), (Shown{"77", false, true, false, false, true, "0"}));
    });
    const CfgRecord written = controller_.Stored();
    EXPECT_EQ(CfgGetSlaveA24(&written), 1);
}

// "Restore ALL Settings " on this page shows the factory values at once.
TEST_F(VxiPage, RestoreAllRefreshesThisPage) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        RevertWith(page(), V::kIdRevert, CCfgRestoreDlg::kIdRestoreAll);
        EXPECT_EQ(Controls(), (Shown{"0", true, true, false, true, false, "0"}));
        EXPECT_TRUE(page().IsModified());
        EXPECT_TRUE(gpib_->IsModified());
        EXPECT_EQ(Working().gpibPrimaryAddr, 1);
    });
}

// "Restore Only Current Page Settings" sets this page's fields to the factory values and
// nothing else; the page is not marked modified.
TEST_F(VxiPage, RevertThisPageTouchesOnlyItsFields) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnVxi([&] {
        RevertWith(page(), V::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        EXPECT_EQ(Controls(), (Shown{"0", true, true, false, true, false, "0"}));
        EXPECT_FALSE(page().IsModified());
    });
    EXPECT_EQ(Working().logicalAddr, 0);
    EXPECT_EQ(CfgGetSlot0Device(&Working()), 1);
    EXPECT_EQ(CfgGetSlaveA24(&Working()), 1);
    EXPECT_EQ(CfgGetMessageBased(&Working()), 1);
    EXPECT_EQ(Working().gpibPrimaryAddr, 12);
}

// The Advanced button of either General page opens the Advanced sheet; closed with OK after no
// change, it leaves the GPIB page unmarked.
class AdvancedButton : public PageTest, public ::testing::WithParamInterface<int> {};

TEST_P(AdvancedButton, OpensTheAdvancedSheet) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    QString title;
    RunGeneralSheet([&] {
        ClickTab(GetParam());
        ASSERT_EQ(g_sheetGeneral.GetActiveIndex(), GetParam());
        CCfgPage& page = GetParam() == 0 ? static_cast<CCfgPage&>(*gpib_) : *vxi_;
        modal_.Then([&](QWidget* sheet) {
            title = sheet->windowTitle();
            EXPECT_TRUE(hands::Activate(sheet));
            hands::Click(hands::WindowButton(sheet, fw::IDOK));
        });
        hands::Click(hands::Button(page, CCfgPage::kIdAdvanced));
        ActivateSheet();
        EXPECT_FALSE(gpib_->IsModified());
        EXPECT_FALSE(ApplyEnabled());
    });
    EXPECT_EQ(title, QStringLiteral("Tessel : Advanced Configuration"));
}

INSTANTIATE_TEST_SUITE_P(Pages, AdvancedButton, ::testing::Values(0, 1));

} // namespace
