// The Code Instrument page as a person uses it on the Advanced sheet: the CI global block and
// its count, the user and resident CI positions with Debug, the resource manager fields, the
// typing limits and the page-only revert.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "config/cfg_memory.h"
#include "framework/property_sheet.h"
#include "hextext/hex_text.h"
#include "pages/CCfgCI.h"
#include "session/session.h"
#include "support/case_name.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <QApplication>

#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using C = CCfgCI;

class CiPage : public PageTest {
protected:
    CCfgCI& page() { return AdvancedPage<CCfgCI>(1); }
    // Runs the Advanced sheet on the Code Instrument page.
    void RunOnCi(const std::function<void()>& body) {
        RunAdvancedSheet([&] {
            ClickTab(1, AdvancedSheet());
            ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), 1);
            body();
        });
    }
    void Type(int id, const char* text) {
        hands::TypeInto(hands::Edit(page(), id), QString::fromLatin1(text));
    }
    void Enter(int id, const char* text) {
        Type(id, text);
        hands::PressTab(hands::Edit(page(), id));
    }
    void Choose(int comboId, int index) {
        auto* combo = qobject_cast<QComboBox*>(hands::Control(page(), comboId));
        ASSERT_NE(combo, nullptr);
        combo->setFocus(Qt::MouseFocusReason);
        // As the keyboard chooses: Home takes the first item, Down the next ones.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(combo, Qt::Key_Down);
        }
        ASSERT_EQ(combo->currentIndex(), index);
    }
    QString Shown(int id) { return hands::Text(page(), id); }
    int ComboIndex(int id) {
        return qobject_cast<QComboBox*>(hands::Control(page(), id))->currentIndex();
    }
    QString Status() { return hands::Text(page(), CCfgPage::kIdReturnValue); }
};

// The CI block at c0000 with 0x20 blocks, region 1 well below it.
CfgRecord Configured() {
    CfgRecord r = FactoryRecord();
    r.region1Size = 0x70000;
    r.ciGlobalBase = 0xC0000;
    r.ciBlockCount = 0x20;
    r.dciInactive = 0;
    r.residentCiBase[2] = 0x2000;
    r.residentCiDebugMask = 1u << 2;
    r.userCiVarAddr[5] = 0xABC0;
    r.rmTimeout = 100;
    r.a24Base = 0x300000;
    r.a32Base = 0x30000000;
    return r;
}

TEST_F(CiPage, ShowsTheRecordWithNoPositionChosen) {
    // Values at position 0, which a leave with no position chosen must not overwrite.
    CfgRecord record = Configured();
    record.userCiVarAddr[0] = 0x1230;
    record.residentCiBase[0] = 0x4000;
    ASSERT_NO_FATAL_FAILURE(Open(record));
    RunOnCi([&] {
        EXPECT_EQ(page().caption(), QStringLiteral("Code Instrument"));
        EXPECT_EQ(Shown(C::kIdCiGlobalBase), QStringLiteral("c0000"));
        EXPECT_EQ(Shown(C::kIdBlockCount), QStringLiteral("20"));
        EXPECT_FALSE(hands::Checked(page(), C::kIdDciInactive));
        EXPECT_EQ(Shown(C::kIdRmTimeout), QStringLiteral("100"));
        EXPECT_EQ(Shown(C::kIdA24Base), QStringLiteral("300000"));
        EXPECT_EQ(Shown(C::kIdA32Base), QStringLiteral("30000000"));
        EXPECT_EQ(ComboIndex(C::kIdUserCiPos), -1);
        EXPECT_EQ(ComboIndex(C::kIdResidentCiPos), -1);
        EXPECT_EQ(Shown(C::kIdUserCiValue), QString());
        EXPECT_EQ(Shown(C::kIdResidentCiBase), QString());
        EXPECT_TRUE(hands::Enabled(page(), C::kIdDebug));
        EXPECT_TRUE(hands::Enabled(page(), C::kIdDciInactive));
        // OK leaves the page (its OnKillActive runs) and keeps what the scratch record holds.
        ClickAdvancedButton(fw::IDOK);
    });
    // Leaving with no position chosen wrote nothing into position 0.
    EXPECT_EQ(Working().userCiVarAddr[0], 0x1230U);
    EXPECT_EQ(Working().residentCiBase[0], 0x4000U);
}

// --- the CI global block, each field left with Tab ----------------------------------------

struct BlockCase {
    const char* name;
    int id;
    const char* typed;
    int status;
    std::uint32_t base; // the record, and the field, afterwards
    std::uint16_t count;
    bool dciInactive;
    bool focusOnCount; // the page sent the user to the count
};
using testsupport::PrintTo;

class CiBlock : public CiPage, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(CiBlock, TypeAndLeave) {
    const BlockCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnCi([&] {
        Enter(c.id, c.typed);
        EXPECT_EQ(Status().toInt(), c.status);
        EXPECT_EQ(Scratch().ciGlobalBase, c.base);
        EXPECT_EQ(Scratch().ciBlockCount, c.count);
        EXPECT_EQ(Scratch().dciInactive != 0, c.dciInactive);
        EXPECT_EQ(Shown(C::kIdCiGlobalBase), QString::fromStdString(ValueToHex(c.base)));
        EXPECT_EQ(Shown(C::kIdBlockCount), QString::fromStdString(ValueToHex(c.count)));
        EXPECT_EQ(hands::Checked(page(), C::kIdDciInactive), c.dciInactive);
        if (c.focusOnCount) {
            EXPECT_EQ(QApplication::focusWidget(), hands::Edit(page(), C::kIdBlockCount));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CiBlock,
    ::testing::Values(
        BlockCase{"CountZeroParksTheBlock", C::kIdBlockCount, "0", CFG_OK, cfgMemTop, 0, true,
                  false},
        BlockCase{"CountThatFits", C::kIdBlockCount, "40", CFG_OK, 0xC0000, 0x40, false, false},
        BlockCase{"CountClamped", C::kIdBlockCount, "41", CFG_OK, 0xC0000, 0x40, false, false},
        // Beyond 16 bits: the setter gets 0xFFFF and clamps, never the low 16 bits.
        BlockCase{"CountOf10000", C::kIdBlockCount, "10000", CFG_OK, 0xC0000, 0x40, false, false},
        BlockCase{"CountOf10020", C::kIdBlockCount, "10020", CFG_OK, 0xC0000, 0x40, false, false},
        // At any length the whole number counts: nine or more digits never wrap to a small
        // count (or to 0, which would park the block at the memory top).
        BlockCase{"CountOf8Digits", C::kIdBlockCount, "ffffffff", CFG_OK, 0xC0000, 0x40, false,
                  false},
        BlockCase{"CountOf9Digits", C::kIdBlockCount, "100000000", CFG_OK, 0xC0000, 0x40, false,
                  false},
        BlockCase{"CountOf9DigitsEndingInTheCount", C::kIdBlockCount, "100000020", CFG_OK, 0xC0000,
                  0x40, false, false},
        BlockCase{"CountOf20Digits", C::kIdBlockCount, "10000000000000000000", CFG_OK, 0xC0000,
                  0x40, false, false},
        BlockCase{"CountOf20DigitsWithLeadingZeros", C::kIdBlockCount, "00000000000000000010",
                  CFG_OK, 0xC0000, 0x10, false, false},
        BlockCase{"BaseMovedUpClampsTheCount", C::kIdCiGlobalBase, "e0000", CFG_OK, 0xE0000, 0x20,
                  false, false},
        BlockCase{"BaseAtTheTopLeavesNoBlocks", C::kIdCiGlobalBase, "100000", CFG_OK, cfgMemTop, 0,
                  true, false},
        BlockCase{"BaseOffBoundary", C::kIdCiGlobalBase, "c0800", CFG_E_BOUNDARY, 0xC0000, 0x20,
                  false, true},
        BlockCase{"BaseAboveTheTop", C::kIdCiGlobalBase, "101000", CFG_E_BOUNDARY, 0xC0000, 0x20,
                  false, true},
        BlockCase{"BaseIntoRegion1", C::kIdCiGlobalBase, "70000", CFG_E_OVERLAP, 0xC0000, 0x20,
                  false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A new base typed over a block count of 0: Tab stores the base and sends the user to the
// count; OK given with Enter in the base field stores the base and as many blocks as fit.
// A count typed last is the only thing stored; a refused base fills no blocks.
struct LeaveCase {
    const char* name;
    std::vector<std::pair<int, const char*>> typed; // typed in this order, the last not left
    int leaveKey;                                   // Qt::Key_Tab, then OK; or Qt::Key_Return
    std::uint32_t base;
    std::uint16_t count;
};

class CiLeave : public CiPage, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(CiLeave, WhatTheLastEditStores) {
    const LeaveCase& c = GetParam();
    CfgRecord stored = Configured();
    CfgSetCiBlockCount(&stored, 0); // base at the top, DCI inactive
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    RunOnCi([&] {
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            if (i + 1 < c.typed.size()) {
                Enter(c.typed[i].first, c.typed[i].second);
            } else {
                Type(c.typed[i].first, c.typed[i].second);
            }
        }
        QWidget* focused = QApplication::focusWidget();
        hands::PressKey(focused, c.leaveKey);
        if (c.leaveKey == Qt::Key_Tab) {
            ClickAdvancedButton(fw::IDOK);
        }
    });
    EXPECT_EQ(Working().ciGlobalBase, c.base);
    EXPECT_EQ(Working().ciBlockCount, c.count);
    EXPECT_EQ(Working().dciInactive != 0, c.count == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CiLeave,
    ::testing::Values(
        LeaveCase{"BaseThenTab", {{C::kIdCiGlobalBase, "c0000"}}, Qt::Key_Tab, 0xC0000, 0},
        LeaveCase{"BaseThenEnter", {{C::kIdCiGlobalBase, "c0000"}}, Qt::Key_Return, 0xC0000, 0x40},
        LeaveCase{"CountTypedLast",
                  {{C::kIdCiGlobalBase, "c0000"}, {C::kIdBlockCount, "10"}},
                  Qt::Key_Return,
                  0xC0000,
                  0x10},
        LeaveCase{"CountOf8DigitsTypedLast",
                  {{C::kIdCiGlobalBase, "c0000"}, {C::kIdBlockCount, "ffffffff"}},
                  Qt::Key_Return,
                  0xC0000,
                  0x40},
        LeaveCase{"CountOf9DigitsTypedLast",
                  {{C::kIdCiGlobalBase, "c0000"}, {C::kIdBlockCount, "100000000"}},
                  Qt::Key_Return,
                  0xC0000,
                  0x40},
        LeaveCase{"CountOf20DigitsTypedLast",
                  {{C::kIdCiGlobalBase, "c0000"}, {C::kIdBlockCount, "10000000000000000000"}},
                  Qt::Key_Return,
                  0xC0000,
                  0x40},
        LeaveCase{"CountThenBaseTypedLast",
                  {{C::kIdBlockCount, "0"}, {C::kIdCiGlobalBase, "e0000"}},
                  Qt::Key_Return,
                  0xE0000,
                  0x20},
        LeaveCase{"RefusedBaseFillsNoBlocks",
                  {{C::kIdCiGlobalBase, "c0800"}},
                  Qt::Key_Return,
                  cfgMemTop,
                  0}),
    [](const auto& p) { return std::string(p.param.name); });

// --- positions and Debug ------------------------------------------------------------------

TEST_F(CiPage, DebugFollowsTheTypedAndTheStoredBase) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnCi([&] {
        Choose(C::kIdResidentCiPos, 3); // no resident CI there
        EXPECT_EQ(Shown(C::kIdResidentCiBase), QStringLiteral("0"));
        EXPECT_FALSE(hands::Enabled(page(), C::kIdDebug));
        QLineEdit* base = hands::Edit(page(), C::kIdResidentCiBase);
        hands::TypeInto(base, QStringLiteral("0"));
        EXPECT_FALSE(hands::Enabled(page(), C::kIdDebug));
        QTest::keyClick(base, Qt::Key_4); // "04": a digit makes it non-zero
        EXPECT_TRUE(hands::Enabled(page(), C::kIdDebug));
        EXPECT_EQ(base->cursorPosition(), 2);
        hands::Click(hands::Button(page(), C::kIdDebug)); // leaves the base, then the click
        EXPECT_EQ(Scratch().residentCiBase[3], 4U);
        EXPECT_TRUE(CfgGetResidentCiDebug(&Scratch(), 3));
        EXPECT_TRUE(hands::Checked(page(), C::kIdDebug));
        // Typing 0 disables and unchecks Debug at once.
        hands::TypeInto(base, QStringLiteral("0"));
        EXPECT_FALSE(hands::Enabled(page(), C::kIdDebug));
        EXPECT_FALSE(hands::Checked(page(), C::kIdDebug));
        hands::PressTab(base);
        EXPECT_EQ(Scratch().residentCiBase[3], 0U);
        EXPECT_FALSE(CfgGetResidentCiDebug(&Scratch(), 3));
        // A position with a resident CI and its Debug flag.
        Choose(C::kIdResidentCiPos, 2);
        EXPECT_EQ(Shown(C::kIdResidentCiBase), QStringLiteral("2000"));
        EXPECT_TRUE(hands::Enabled(page(), C::kIdDebug));
        EXPECT_TRUE(hands::Checked(page(), C::kIdDebug));
    });
}

TEST_F(CiPage, DebugClickedWithNoPositionOnlyChangesTheMark) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnCi([&] {
        hands::Click(hands::Button(page(), C::kIdDebug));
        EXPECT_TRUE(hands::Checked(page(), C::kIdDebug));
        hands::Click(hands::Button(page(), C::kIdDebug));
        EXPECT_FALSE(hands::Checked(page(), C::kIdDebug));
        hands::Click(hands::Button(page(), C::kIdDebug));
        ClickAdvancedButton(fw::IDOK);
    });
    const CfgRecord expected = Configured();
    EXPECT_EQ(std::memcmp(Working().residentCiBase, expected.residentCiBase,
                          sizeof expected.residentCiBase),
              0);
    EXPECT_EQ(Working().residentCiDebugMask, expected.residentCiDebugMask);
}

TEST_F(CiPage, UserCiValuesByPosition) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnCi([&] {
        Enter(C::kIdUserCiValue, "77"); // no position: dropped
        EXPECT_EQ(Scratch().userCiVarAddr[0], 0U);
        Choose(C::kIdUserCiPos, 5);
        EXPECT_EQ(Shown(C::kIdUserCiValue), QStringLiteral("abc0"));
        Enter(C::kIdUserCiValue, "x1F"); // no hex filter: x counts as 0
        EXPECT_EQ(Scratch().userCiVarAddr[5], 0x1FU);
        EXPECT_EQ(Shown(C::kIdUserCiValue), QStringLiteral("1f"));
        Choose(C::kIdUserCiPos, 31);
        Type(C::kIdUserCiValue, "1234");
        ClickAdvancedButton(fw::IDOK); // leaving the page writes the chosen position
    });
    EXPECT_EQ(Working().userCiVarAddr[31], 0x1234U);
    EXPECT_EQ(Working().userCiVarAddr[5], 0x1FU);
}

// --- resource manager and the typing limits -----------------------------------------------

TEST_F(CiPage, TheTimeOutIsCutTo16Bits) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnCi([&] {
        Enter(C::kIdRmTimeout, "70000");
        EXPECT_EQ(Shown(C::kIdRmTimeout), QStringLiteral("4464"));
        EXPECT_EQ(Scratch().rmTimeout, 4464);
    });
}

// Each resource manager field left with Tab: a changed value goes to the record, and the field
// shows what the record holds afterwards (the accepted value as the record writes it, or the
// stored one after a refusal) with the setter's status.
struct ResourceCase {
    const char* name;
    int id;
    const char* typed;
    int status;
    int (*held)(const CfgRecord*, std::uint32_t*);
    std::uint32_t value; // in the record afterwards
    const char* shown;
};

class CiResource : public CiPage, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(CiResource, LeftWithTab) {
    const ResourceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnCi([&] {
        Enter(c.id, c.typed);
        std::uint32_t held = 0;
        c.held(&Scratch(), &held);
        EXPECT_EQ(held, c.value);
        EXPECT_EQ(Shown(c.id), QString::fromLatin1(c.shown));
        EXPECT_EQ(Status().toInt(), c.status);
    });
}

// Configured() holds a time out of 100, A24 300000 and A32 30000000.
INSTANTIATE_TEST_SUITE_P(
    Cases, CiResource,
    ::testing::Values(ResourceCase{"TimeOut", C::kIdRmTimeout, "250", CFG_OK, &CfgGetRmTimeout, 250,
                                   "250"},
                      ResourceCase{"TimeOutWithLeadingZeros", C::kIdRmTimeout, "00070000", CFG_OK,
                                   &CfgGetRmTimeout, 4464, "4464"},
                      ResourceCase{"A24InCapitals", C::kIdA24Base, "A00000", CFG_OK, &CfgGetA24Base,
                                   0xA00000, "a00000"},
                      ResourceCase{"A24BelowItsRange", C::kIdA24Base, "100000", CFG_E_RANGE,
                                   &CfgGetA24Base, 0x300000, "300000"},
                      ResourceCase{"A32InCapitals", C::kIdA32Base, "C000000F", CFG_OK,
                                   &CfgGetA32Base, 0xC000000F, "c000000f"},
                      ResourceCase{"A32AboveItsRange", C::kIdA32Base, "e0000000", CFG_E_RANGE,
                                   &CfgGetA32Base, 0x30000000, "30000000"}),
    [](const auto& p) { return std::string(p.param.name); });

struct LimitCase {
    int id;
    int limit;
};
class CiLimit : public CiPage, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(CiLimit, TypingStops) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunOnCi([&] {
        QLineEdit* field = hands::Edit(page(), GetParam().id);
        hands::TypeInto(field, QStringLiteral("123456789"));
        EXPECT_EQ(field->text(), QStringLiteral("123456789").left(GetParam().limit));
        EXPECT_EQ(beeps_, 9 - GetParam().limit);
    });
}

INSTANTIATE_TEST_SUITE_P(Fields, CiLimit,
                         ::testing::Values(LimitCase{C::kIdA24Base, 6},
                                           LimitCase{C::kIdCiGlobalBase, 8},
                                           LimitCase{C::kIdResidentCiBase, 8},
                                           LimitCase{C::kIdA32Base, 8}));

// An erased image holds ffffffff: shown whole, kept while the user leaves it alone, the page
// can be left, and the user can replace it.
TEST_F(CiPage, ALongA24BaseFromTheRecordIsShownKeptAndReplaceable) {
    CfgRecord stored = Configured();
    stored.a24Base = 0xFFFFFFFF;
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    RunOnCi([&] {
        EXPECT_EQ(Shown(C::kIdA24Base), QStringLiteral("ffffffff"));
        Enter(C::kIdRmTimeout, "200"); // every read of the page passes the long field
        EXPECT_EQ(Scratch().rmTimeout, 200);
        ClickTab(0, AdvancedSheet());
        EXPECT_EQ(g_sheetAdvanced.GetActiveIndex(), 0);
        ClickTab(1, AdvancedSheet());
        EXPECT_EQ(Shown(C::kIdA24Base), QStringLiteral("ffffffff"));
        Enter(C::kIdA24Base, "400000");
        EXPECT_EQ(Scratch().a24Base, 0x400000U);
        EXPECT_TRUE(messages_.empty());
    });
}

// --- the page-only revert -----------------------------------------------------------------

TEST_F(CiPage, RevertThisPageShowsTheRecordWithNoPositionChosen) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    const CfgRecord factory = FactoryRecord();
    RunOnCi([&] {
        Choose(C::kIdUserCiPos, 5);
        Choose(C::kIdResidentCiPos, 2);
        RevertWith(page(), C::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        EXPECT_EQ(ComboIndex(C::kIdUserCiPos), -1);
        EXPECT_EQ(ComboIndex(C::kIdResidentCiPos), -1);
        EXPECT_EQ(Shown(C::kIdUserCiValue), QString());
        EXPECT_EQ(Shown(C::kIdResidentCiBase), QString());
        EXPECT_EQ(Status(), QStringLiteral("0"));
        EXPECT_EQ(Shown(C::kIdCiGlobalBase),
                  QString::fromStdString(ValueToHex(factory.ciGlobalBase)));
        EXPECT_EQ(Shown(C::kIdA24Base), QString::fromStdString(ValueToHex(factory.a24Base)));
        // The factory count of 0 parks the block, which the record marks DCI inactive.
        EXPECT_EQ(factory.ciBlockCount, 0);
        EXPECT_TRUE(hands::Checked(page(), C::kIdDciInactive));
        EXPECT_EQ(Scratch().dciInactive, 1);
        EXPECT_EQ(Scratch().residentCiBase[2], factory.residentCiBase[2]);
        EXPECT_EQ(Scratch().userCiVarAddr[5], factory.userCiVarAddr[5]);
        EXPECT_EQ(Scratch().region1Size, 0x70000U); // not a field of this page
        EXPECT_FALSE(page().IsModified());
        ClickAdvancedButton(fw::IDOK);
    });
    // Leaving the page after the revert wrote nothing into position 0.
    EXPECT_EQ(Working().userCiVarAddr[0], factory.userCiVarAddr[0]);
    EXPECT_EQ(Working().residentCiDebugMask, factory.residentCiDebugMask);
}

// The page-only revert takes the resource manager's factory values into the record as well.
TEST_F(CiPage, RevertThisPageStoresTheResourceManagerFactoryValues) {
    const CfgRecord configured = Configured();
    const CfgRecord factory = FactoryRecord();
    ASSERT_NE(configured.rmTimeout, factory.rmTimeout);
    ASSERT_NE(configured.a24Base, factory.a24Base);
    ASSERT_NE(configured.a32Base, factory.a32Base);
    ASSERT_NO_FATAL_FAILURE(Open(configured));
    RunOnCi([&] {
        RevertWith(page(), C::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        EXPECT_EQ(Scratch().rmTimeout, factory.rmTimeout);
        EXPECT_EQ(Scratch().a24Base, factory.a24Base);
        EXPECT_EQ(Scratch().a32Base, factory.a32Base);
        EXPECT_EQ(Shown(C::kIdRmTimeout), QString::number(factory.rmTimeout));
        EXPECT_EQ(Shown(C::kIdA32Base), QString::fromStdString(ValueToHex(factory.a32Base)));
    });
}

} // namespace
