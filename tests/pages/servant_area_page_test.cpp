// The Servant Area and DC Devices page as a person uses it: the two numbers are committed when
// their field is left or, still pending, when the page is left; the check box when the page is
// left.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "pages/CCfgServantArea.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <ostream>

namespace {

using S = CCfgServantArea;

class ServantAreaPage : public PageTest {
protected:
    bool Run(const std::function<void(S&)>& body) { return RunOnPage<S>(body); }

    struct Shown {
        QString servantArea;
        bool beginNormalOp;
        QString dcStartLa;
        QString status;
        bool operator==(const Shown&) const = default;
    };
    static Shown Controls(const S& page) {
        return Shown{
            hands::Text(page, S::kIdServantArea), hands::Checked(page, S::kIdDcBeginNormalOp),
            hands::Text(page, S::kIdDcStartLa), hands::Text(page, CCfgPage::kIdReturnValue)};
    }
};

// A controller configured away from the factory values of the page.
CfgRecord Configured() {
    CfgRecord r = FactoryRecord();
    r.servantArea = 5;
    r.dcStartLa = 9;
    CfgSetDcBeginNormalOp(&r, 0);
    return r;
}

TEST_F(ServantAreaPage, ShowsTheRecord) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](S& page) {
        EXPECT_EQ(Controls(page), (Shown{"5", false, "9", "0"}));
        EXPECT_EQ(page.caption(), QStringLiteral("Servant Area and DC Devices"));
    });
}

struct NumberCase {
    int id;
    const char* typed;
    std::uint8_t CfgRecord::*field;
    std::uint8_t stored;
    const char* shown;
};
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.id << " " << c.typed;
}

class ServantAreaNumber : public ServantAreaPage,
                          public ::testing::WithParamInterface<NumberCase> {};

// Typing and leaving the field with Tab: the setter gets the low 8 bits, the field shows the
// record's value, and nothing else of the scratch record changes.
TEST_P(ServantAreaNumber, TypeAndLeave) {
    const NumberCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](S& page) {
        const CfgRecord before = Scratch();
        QLineEdit* edit = hands::Edit(page, c.id);
        hands::TypeInto(edit, QString::fromLatin1(c.typed));
        hands::PressTab(edit);
        EXPECT_EQ(Scratch().*c.field, c.stored);
        EXPECT_EQ(hands::Text(page, c.id), QString::fromLatin1(c.shown));
        EXPECT_EQ(hands::Text(page, CCfgPage::kIdReturnValue), QStringLiteral("0"));
        CfgRecord expected = before;
        expected.*c.field = c.stored;
        EXPECT_EQ(std::memcmp(&expected, &Scratch(), sizeof expected), 0);
        EXPECT_FALSE(page.IsModified());
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServantAreaNumber,
    ::testing::Values(NumberCase{S::kIdServantArea, "300", &CfgRecord::servantArea, 44, "44"},
                      NumberCase{S::kIdServantArea, "256", &CfgRecord::servantArea, 0, "0"},
                      NumberCase{S::kIdServantArea, "0255", &CfgRecord::servantArea, 255, "255"},
                      NumberCase{S::kIdDcStartLa, "300", &CfgRecord::dcStartLa, 44, "44"},
                      NumberCase{S::kIdDcStartLa, "17", &CfgRecord::dcStartLa, 17, "17"}));

// Leaving a field unchanged writes nothing: the record, changed behind the page's back, keeps
// its value, and "Return Value:" keeps its last status.
TEST_F(ServantAreaPage, LeavingUnchangedFieldsWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](S& page) {
        Scratch().servantArea = 99;
        Scratch().dcStartLa = 98;
        for (int id : {S::kIdServantArea, S::kIdDcStartLa}) {
            QLineEdit* edit = hands::Edit(page, id);
            hands::Click(edit);
            hands::PressTab(edit);
        }
        EXPECT_EQ(Scratch().servantArea, 99);
        EXPECT_EQ(Scratch().dcStartLa, 98);
        EXPECT_EQ(hands::Text(page, S::kIdServantArea), QStringLiteral("5"));
    });
}

// Digits only: the hex letters that the control takes elsewhere are refused here too.
TEST_F(ServantAreaPage, TheNumbersTakeDigitsOnly) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](S& page) {
        for (int id : {S::kIdServantArea, S::kIdDcStartLa}) {
            QLineEdit* edit = hands::Edit(page, id);
            hands::TypeInto(edit, QStringLiteral("1aF-2"));
            EXPECT_EQ(edit->text(), QStringLiteral("12")) << id;
        }
        EXPECT_EQ(beeps_, 6);
    });
}

// A number still in its field reaches the record through the page's leave step when the sheet
// closes with OK: by Enter, which keeps the focus in the field, or by a click on OK.
class ServantAreaOk : public ServantAreaPage, public ::testing::WithParamInterface<bool> {};

TEST_P(ServantAreaOk, AppliesTheFieldThatHasTheFocus) {
    const bool byEnter = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    const bool accepted = Run([&](S& page) {
        QLineEdit* edit = hands::Edit(page, S::kIdServantArea);
        hands::TypeInto(edit, QStringLiteral("300"));
        ASSERT_TRUE(edit->hasFocus());
        if (byEnter) {
            hands::PressKey(edit, Qt::Key_Return);
        } else {
            ClickAdvancedOk();
        }
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(Working().servantArea, 44);
    EXPECT_TRUE(gpib_->IsModified());
}

INSTANTIATE_TEST_SUITE_P(EnterOrClick, ServantAreaOk, ::testing::Bool());

// The check box reaches the record when the page is left, and each activation shows what the
// record holds then.
TEST_F(ServantAreaPage, TheCheckBoxIsStoredWhenLeftAndReloadedOnActivation) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](S& page) {
        hands::Click(hands::Button(page, S::kIdDcBeginNormalOp));
        EXPECT_EQ(CfgGetDcBeginNormalOp(&Scratch()), 0);
        SwitchAwayAndBack();
        EXPECT_EQ(CfgGetDcBeginNormalOp(&Scratch()), 1);
        EXPECT_TRUE(hands::Checked(page, S::kIdDcBeginNormalOp));

        const int here = g_sheetAdvanced.GetActiveIndex();
        ClickTab(here == 0 ? 1 : 0, AdvancedSheet());
        CfgSetDcBeginNormalOp(&Scratch(), 0);
        Scratch().servantArea = 33;
        ClickTab(here, AdvancedSheet());
        EXPECT_EQ(Controls(page), (Shown{"33", false, "9", "0"}));
    });
}

// "Restore Only Current Page Settings": the page's three fields take the factory values, with
// status 0; every other field of the scratch record keeps its value.
TEST_F(ServantAreaPage, RevertThisPageTouchesOnlyItsFields) {
    CfgRecord stored = Configured();
    stored.logicalAddr = 77;
    stored.rmTimeout = 1234;
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    Run([&](S& page) {
        const CfgRecord before = Scratch();
        RevertWith(page, S::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        EXPECT_EQ(Controls(page), (Shown{"0", true, "1", "0"}));
        CfgRecord expected = before;
        expected.servantArea = 0;
        expected.dcStartLa = 1;
        CfgSetDcBeginNormalOp(&expected, 1);
        EXPECT_EQ(std::memcmp(&expected, &Scratch(), sizeof expected), 0);
        EXPECT_FALSE(page.IsModified());
    });
}

} // namespace
