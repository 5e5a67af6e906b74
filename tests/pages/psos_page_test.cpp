// The pSOS page as a person uses it on the Advanced sheet: hex fields committed when they are
// left, the check box stored by OK, Apply and leaving the page, the page-only revert.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "config/cfg_image.h"
#include "framework/property_sheet.h"
#include "hextext/hex_text.h"
#include "pages/CCfgCI.h"
#include "pages/CCfgpSOS.h"
#include "session/session.h"
#include "support/case_name.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <ostream>
#include <utility>

namespace {

using P = CCfgpSOS;

class PsosPage : public PageTest {
protected:
    CCfgpSOS& page() { return AdvancedPage<CCfgpSOS>(0); }
    // Types into the field and leaves it with Tab.
    void Enter(int id, const char* text) {
        QLineEdit* field = hands::Edit(page(), id);
        hands::TypeInto(field, QString::fromLatin1(text));
        hands::PressTab(field);
    }
    QString Shown(int id) { return hands::Text(page(), id); }
    QString Status() { return hands::Text(page(), CCfgPage::kIdReturnValue); }
};

// A controller configured away from the factory values of this page.
CfgRecord Configured() {
    CfgRecord r = FactoryRecord();
    r.region1Size = 0x80000;
    r.ciGlobalBase = 0x100000;
    r.maxProcesses = 0x20;
    r.maxExchanges = 0x30;
    r.maxMsgBuffers = 0x200;
    r.probeParserAddr = 0x4000;
    return r;
}

TEST_F(PsosPage, IsTheFirstTabAndShowsTheRecord) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunAdvancedSheet([&] {
        ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), 0);
        EXPECT_EQ(page().caption(), QStringLiteral("pSOS "));
        EXPECT_EQ(Shown(P::kIdRegion1Size), QStringLiteral("80000"));
        EXPECT_EQ(Shown(P::kIdProcesses), QStringLiteral("20"));
        EXPECT_EQ(Shown(P::kIdExchanges), QStringLiteral("30"));
        EXPECT_EQ(Shown(P::kIdMsgBuffers), QStringLiteral("200"));
        EXPECT_EQ(Shown(P::kIdProbeParser), QStringLiteral("4000"));
        EXPECT_FALSE(hands::Checked(page(), P::kIdLocalCmdSet));
        EXPECT_EQ(Status(), QStringLiteral("0"));
        EXPECT_EQ(hands::Button(page(), P::kIdLocalCmdSet)->text(),
                  QStringLiteral("Disable Local Command Set    "));
    });
}

// --- fields left with Tab -----------------------------------------------------------------

struct FieldCase {
    const char* name;
    std::uint32_t ciBase;
    std::uint16_t signature;
    int id;
    const char* typed;
    int status;
    const char* shown; // what the field shows afterwards, which the record holds
};
using testsupport::PrintTo;

class PsosField : public PsosPage, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(PsosField, TypeAndLeave) {
    const FieldCase& c = GetParam();
    CfgRecord stored = Configured();
    stored.ciGlobalBase = c.ciBase;
    stored.cfgSignature = c.signature;
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    RunAdvancedSheet([&] {
        Enter(c.id, c.typed);
        EXPECT_EQ(Status().toInt(), c.status);
        EXPECT_EQ(Shown(c.id), QString::fromLatin1(c.shown));
        CfgRecord expected = stored;
        std::uint32_t value = HexToValue(c.shown);
        switch (c.id) {
        case P::kIdRegion1Size:
            expected.region1Size = value;
            break;
        case P::kIdProcesses:
            expected.maxProcesses = static_cast<std::uint16_t>(value);
            break;
        case P::kIdExchanges:
            expected.maxExchanges = static_cast<std::uint16_t>(value);
            break;
        case P::kIdMsgBuffers:
            expected.maxMsgBuffers = static_cast<std::uint16_t>(value);
            break;
        default:
            expected.probeParserAddr = value;
        }
        CfgRecord scratch = Scratch();
        EXPECT_EQ(CfgImagesDiffer(&scratch, &expected), 0);
        EXPECT_FALSE(page().IsModified());
    });
}

constexpr std::uint32_t kTop = 0x100000;
constexpr std::uint16_t kFeed = 0xFEED;

INSTANTIATE_TEST_SUITE_P(
    Cases, PsosField,
    ::testing::Values(
        // Region 1 against the CI global block base.
        FieldCase{"RegionLowest", kTop, kFeed, P::kIdRegion1Size, "60000", CFG_OK, "60000"},
        FieldCase{"RegionOneStepTooLow", kTop, kFeed, P::kIdRegion1Size, "5f000", CFG_E_RANGE,
                  "80000"},
        FieldCase{"RegionHighest", kTop, kFeed, P::kIdRegion1Size, "f0000", CFG_OK, "f0000"},
        FieldCase{"RegionTooHigh", kTop, kFeed, P::kIdRegion1Size, "f1000", CFG_E_RANGE, "80000"},
        FieldCase{"RegionOffBoundary", kTop, kFeed, P::kIdRegion1Size, "60800", CFG_E_BOUNDARY,
                  "80000"},
        FieldCase{"RegionBelowBase", 0x70000, kFeed, P::kIdRegion1Size, "60000", CFG_OK, "60000"},
        FieldCase{"RegionIntoTheCiBlock", 0x70000, kFeed, P::kIdRegion1Size, "61000", CFG_E_OVERLAP,
                  "80000"},
        // The counts, 10 to 50 and 100 to 400.
        FieldCase{"ProcessesLowest", kTop, kFeed, P::kIdProcesses, "10", CFG_OK, "10"},
        FieldCase{"ProcessesHighest", kTop, kFeed, P::kIdProcesses, "50", CFG_OK, "50"},
        FieldCase{"ProcessesTooMany", kTop, kFeed, P::kIdProcesses, "51", CFG_E_RANGE, "20"},
        FieldCase{"ProcessesTooFew", kTop, kFeed, P::kIdProcesses, "f", CFG_E_RANGE, "20"},
        FieldCase{"ExchangesTooMany", kTop, kFeed, P::kIdExchanges, "51", CFG_E_RANGE, "30"},
        FieldCase{"ExchangesLowest", kTop, kFeed, P::kIdExchanges, "10", CFG_OK, "10"},
        FieldCase{"BuffersLowest", kTop, kFeed, P::kIdMsgBuffers, "100", CFG_OK, "100"},
        FieldCase{"BuffersHighest", kTop, kFeed, P::kIdMsgBuffers, "400", CFG_OK, "400"},
        FieldCase{"BuffersTooFew", kTop, kFeed, P::kIdMsgBuffers, "ff", CFG_E_RANGE, "200"},
        FieldCase{"BuffersTooMany", kTop, kFeed, P::kIdMsgBuffers, "401", CFG_E_RANGE, "200"},
        // The probe parser under 0xFEED and under another signature.
        FieldCase{"ProbeEven", kTop, kFeed, P::kIdProbeParser, "1000", CFG_OK, "1000"},
        FieldCase{"ProbeOdd", kTop, kFeed, P::kIdProbeParser, "1001", CFG_E_INVALID, "4000"},
        FieldCase{"ProbeOtherSignatureEven", kTop, 0xBEEF, P::kIdProbeParser, "1000", CFG_OK, "0"},
        FieldCase{"ProbeOtherSignatureOdd", kTop, 0xBEEF, P::kIdProbeParser, "1001", CFG_OK, "0"}),
    [](const auto& p) { return std::string(p.param.name); });

// Leaving a field with the value it had (leading zeros included) writes nothing and leaves the
// status of the last entry in place.
class PsosUnchanged : public PsosPage, public ::testing::WithParamInterface<int> {};

TEST_P(PsosUnchanged, WritesNothing) {
    CfgRecord stored = Configured();
    stored.probeParserAddr = 0x4001; // odd, as a foreign image may hold it
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    RunAdvancedSheet([&] {
        Enter(P::kIdProcesses, "51"); // refused: the status is -6
        const CfgRecord before = Scratch();
        const QString again = QStringLiteral("0") + Shown(GetParam());
        Enter(GetParam(), again.toLatin1().constData());
        EXPECT_EQ(Status(), QStringLiteral("-6"));
        EXPECT_EQ(std::memcmp(&before, &Scratch(), sizeof before), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Fields, PsosUnchanged,
                         ::testing::Values(P::kIdRegion1Size, P::kIdProcesses, P::kIdExchanges,
                                           P::kIdMsgBuffers, P::kIdProbeParser));

// Typing stops at four and eight characters.
TEST_F(PsosPage, TypingStopsAtTheFieldsLimits) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunAdvancedSheet([&] {
        for (const auto& [id, typed] :
             {std::pair{P::kIdProcesses, "12345"}, std::pair{P::kIdRegion1Size, "123456789"}}) {
            QLineEdit* field = hands::Edit(page(), id);
            hands::TypeInto(field, QString::fromLatin1(typed));
            EXPECT_EQ(field->text(), QString::fromLatin1(typed).chopped(1));
        }
        EXPECT_EQ(beeps_, 2);
    });
}

// A value typed and not yet left is stored by OK given with Enter in the field.
TEST_F(PsosPage, EnterInAFieldStoresItWithOk) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunAdvancedSheet([&] {
        QLineEdit* field = hands::Edit(page(), P::kIdRegion1Size);
        hands::TypeInto(field, QStringLiteral("90000"));
        hands::PressKey(field, Qt::Key_Return);
    });
    EXPECT_EQ(Working().region1Size, 0x90000U);
}

// --- "Disable Local Command Set    " ------------------------------------------------------

enum class After { Ok, Apply, TabAwayAndBack, Cancel };
struct LocalCase {
    const char* name;
    After after;
    bool scratchHoldsIt; // while the sheet is open, after the step
    bool workingHoldsIt; // after the sheet has closed
};

class PsosLocalCommandSet : public PsosPage, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(PsosLocalCommandSet, ToggledThen) {
    const LocalCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunAdvancedSheet([&] {
        hands::Click(hands::Button(page(), P::kIdLocalCmdSet));
        EXPECT_EQ(CfgGetLocalCmdSetDisabled(&Scratch()), 0); // a click alone stores nothing
        switch (c.after) {
        case After::Ok:
            ClickAdvancedButton(fw::IDOK);
            return;
        case After::Apply:
            // No Advanced page marks itself modified, so Apply opens only when a page is
            // marked by other means; then it stores the check box without closing.
            EXPECT_FALSE(hands::WindowButton(AdvancedSheet(), fw::ID_APPLY_NOW)->isEnabled());
            AdvancedPage<CCfgCI>(1).SetModified(true);
            ClickAdvancedButton(fw::ID_APPLY_NOW);
            ASSERT_TRUE(hands::Activate(AdvancedSheet()));
            break;
        case After::TabAwayAndBack:
            ClickTab(1, AdvancedSheet());
            EXPECT_EQ(g_sheetAdvanced.GetActiveIndex(), 1);
            ClickTab(0, AdvancedSheet());
            EXPECT_EQ(g_sheetAdvanced.GetActiveIndex(), 0);
            // The page shows what the record holds.
            EXPECT_EQ(hands::Checked(page(), P::kIdLocalCmdSet), c.scratchHoldsIt);
            break;
        case After::Cancel:
            break;
        }
        EXPECT_EQ(CfgGetLocalCmdSetDisabled(&Scratch()), c.scratchHoldsIt ? 1 : 0);
        if (c.after != After::Cancel) {
            ClickAdvancedButton(fw::IDOK);
        }
    });
    EXPECT_EQ(CfgGetLocalCmdSetDisabled(&Working()), c.workingHoldsIt ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, PsosLocalCommandSet,
                         ::testing::Values(LocalCase{"Ok", After::Ok, true, true},
                                           LocalCase{"Apply", After::Apply, true, true},
                                           LocalCase{"TabAwayAndBack", After::TabAwayAndBack, true,
                                                     true},
                                           LocalCase{"Cancel", After::Cancel, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Each activation after the first shows what the record holds now.
TEST_F(PsosPage, ReloadsOnActivation) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunAdvancedSheet([&] {
        Enter(P::kIdProcesses, "51");
        ClickTab(1, AdvancedSheet());
        Scratch().maxExchanges = 0x44;
        CfgSetLocalCmdSetDisabled(&Scratch(), 1);
        ClickTab(0, AdvancedSheet());
        EXPECT_EQ(Shown(P::kIdExchanges), QStringLiteral("44"));
        EXPECT_TRUE(hands::Checked(page(), P::kIdLocalCmdSet));
        EXPECT_EQ(Status(), QStringLiteral("0"));
    });
}

// --- the page-only revert -----------------------------------------------------------------

// Region 1 goes back to f0000 only when the CI block lies high enough; otherwise the page
// shows what the record holds and the refusal.
struct RevertCase {
    const char* name;
    std::uint32_t ciBase;
    int status;
    const char* region;
};

class PsosRevert : public PsosPage, public ::testing::WithParamInterface<RevertCase> {};

TEST_P(PsosRevert, ShowsTheRecordAndTheFirstRefusal) {
    const RevertCase& c = GetParam();
    CfgRecord stored = Configured();
    stored.ciGlobalBase = c.ciBase;
    stored.region1Size = 0x70000;
    CfgSetLocalCmdSetDisabled(&stored, 1);
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    const CfgRecord factory = FactoryRecord();
    RunAdvancedSheet([&] {
        RevertWith(page(), P::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        EXPECT_EQ(Status().toInt(), c.status);
        EXPECT_EQ(Shown(P::kIdRegion1Size), QString::fromLatin1(c.region));
        EXPECT_EQ(HexToValue(Shown(P::kIdRegion1Size).toStdString()), Scratch().region1Size);
        EXPECT_EQ(Shown(P::kIdProcesses), QString::fromStdString(ValueToHex(factory.maxProcesses)));
        EXPECT_EQ(Shown(P::kIdMsgBuffers),
                  QString::fromStdString(ValueToHex(factory.maxMsgBuffers)));
        EXPECT_EQ(hands::Checked(page(), P::kIdLocalCmdSet),
                  CfgGetLocalCmdSetDisabled(&factory) != 0);
        EXPECT_EQ(Scratch().maxExchanges, factory.maxExchanges);
        EXPECT_EQ(Scratch().ciGlobalBase, c.ciBase); // not a field of this page
        EXPECT_FALSE(page().IsModified());
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, PsosRevert,
                         ::testing::Values(RevertCase{"CiBlockAtTheTop", kTop, CFG_OK, "f0000"},
                                           RevertCase{"CiBlockLower", 0xC0000, CFG_E_OVERLAP,
                                                      "70000"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
