// Every field of the seven pages, changed and then taken with the focus still in it: Enter
// gives OK without a leave of the field, so only the page's OnKillActive can store what was
// typed; Apply takes the focus first, so the field's leave step and then the page's do. Either
// way the value reaches the working record (an Advanced field through OK on both sheets) and
// the controller.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "framework/property_sheet.h"
#include "pages/CCfgAdvMisc.h"
#include "pages/CCfgCI.h"
#include "pages/CCfgEnable.h"
#include "pages/CCfgServantArea.h"
#include "pages/CCfgpSOS.h"
#include "session/session.h"
#include "support/case_name.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using G = CCfgGPIB;
using V = CCfgVXI;
using P = CCfgpSOS;
using C = CCfgCI;
using S = CCfgServantArea;
using E = CCfgEnable;
using M = CCfgAdvMisc;

// The pages' indexes on their sheets.
enum Page { kGpib, kVxi, kPsos, kCi, kServantArea, kEnable, kMisc };
constexpr int kFirstAdvanced = kPsos;

struct FieldCase {
    const char* name;
    Page page;
    int comboId; // a position or level chosen first, 0 for none
    int item;
    int id;
    const char* typed; // typed over the field's text; nullptr: the button is clicked
    std::uint32_t (*held)(const CfgRecord& record);
    std::uint32_t expected;
};

using testsupport::PrintTo;

enum class Close { Enter, Apply };
const char* NameOf(Close close) {
    return close == Close::Enter ? "Enter" : "Apply";
}
void PrintTo(Close close, std::ostream* os) {
    *os << NameOf(close);
}
using Param = std::tuple<FieldCase, Close>;

template <int (*Get)(const CfgRecord*)> std::uint32_t Flag(const CfgRecord& r) {
    return static_cast<std::uint32_t>(Get(&r));
}

template <unsigned Bit> std::uint32_t ProtocolBit(const CfgRecord& r) {
    return (r.protocolReg >> Bit) & 1u;
}

std::uint32_t AssignMode(const CfgRecord& r) {
    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(&r, &mode);
    return mode;
}

// Every field away from what the case enters: secondary addressing with "Set" at address 5
// (both address fields open), the CI block at c0000 with 0x20 blocks above region 1, a user
// CI variable at position 5, a resident CI with Debug at position 2, a handler address for
// level 3, a protocol register that takes changes, every box and radio group at its factory
// state.
CfgRecord Stored() {
    CfgRecord r = FactoryRecord();
    r.gpibAddrAssign = 5;
    r.region1Size = 0x70000;
    r.ciGlobalBase = 0xC0000;
    r.ciBlockCount = 0x20;
    r.userCiVarAddr[5] = 0xABC0;
    r.residentCiBase[2] = 0x2000;
    r.residentCiDebugMask = 1u << 2;
    r.rmTimeout = 100;
    r.intHandlerLa[2] = 0x12;
    return r;
}

// clang-format off
const FieldCase kFields[] = {
    {"GpibAddress", kGpib, 0, 0, G::kIdGpibAddr, "9",
     [](const CfgRecord& r) -> std::uint32_t { return r.gpibAddrAssign; }, 9},
    {"GpibPrimaryAddress", kGpib, 0, 0, G::kIdPrimaryAddr, "12",
     [](const CfgRecord& r) -> std::uint32_t { return r.gpibPrimaryAddr; }, 12},
    {"GpibMultiplePrimary", kGpib, 0, 0, G::kIdPrimary, nullptr,
     &Flag<CfgGetSecondaryAddressing>, 0},
    {"GpibAssignNone", kGpib, 0, 0, G::kIdNone, nullptr, &AssignMode, CFG_GPIB_ADDR_NONE},
    {"VxiLogicalAddress", kVxi, 0, 0, V::kIdLogicalAddr, "33",
     [](const CfgRecord& r) -> std::uint32_t { return r.logicalAddr; }, 33},
    {"VxiSlot0", kVxi, 0, 0, V::kIdSlot0, nullptr, &Flag<CfgGetSlot0Device>, 0},
    {"VxiA32Slave", kVxi, 0, 0, V::kIdA32, nullptr, &Flag<CfgGetSlaveA24>, 0},
    {"VxiRegisterBased", kVxi, 0, 0, V::kIdRegisterBased, nullptr, &Flag<CfgGetMessageBased>, 0},
    {"PsosProcesses", kPsos, 0, 0, P::kIdProcesses, "30",
     [](const CfgRecord& r) -> std::uint32_t { return r.maxProcesses; }, 0x30},
    {"PsosExchanges", kPsos, 0, 0, P::kIdExchanges, "31",
     [](const CfgRecord& r) -> std::uint32_t { return r.maxExchanges; }, 0x31},
    {"PsosMsgBuffers", kPsos, 0, 0, P::kIdMsgBuffers, "200",
     [](const CfgRecord& r) -> std::uint32_t { return r.maxMsgBuffers; }, 0x200},
    {"PsosProbeParser", kPsos, 0, 0, P::kIdProbeParser, "1234",
     [](const CfgRecord& r) -> std::uint32_t { return r.probeParserAddr; }, 0x1234},
    {"PsosRegion1Size", kPsos, 0, 0, P::kIdRegion1Size, "90000",
     [](const CfgRecord& r) -> std::uint32_t { return r.region1Size; }, 0x90000},
    {"PsosLocalCmdSet", kPsos, 0, 0, P::kIdLocalCmdSet, nullptr,
     &Flag<CfgGetLocalCmdSetDisabled>, 1},
    {"CiGlobalBase", kCi, 0, 0, C::kIdCiGlobalBase, "d0000",
     [](const CfgRecord& r) -> std::uint32_t { return r.ciGlobalBase; }, 0xD0000},
    {"CiBlockCount", kCi, 0, 0, C::kIdBlockCount, "10",
     [](const CfgRecord& r) -> std::uint32_t { return r.ciBlockCount; }, 0x10},
    {"CiUserValue", kCi, C::kIdUserCiPos, 5, C::kIdUserCiValue, "1234",
     [](const CfgRecord& r) -> std::uint32_t { return r.userCiVarAddr[5]; }, 0x1234},
    {"CiResidentBase", kCi, C::kIdResidentCiPos, 2, C::kIdResidentCiBase, "3000",
     [](const CfgRecord& r) -> std::uint32_t { return r.residentCiBase[2]; }, 0x3000},
    {"CiResidentDebug", kCi, C::kIdResidentCiPos, 2, C::kIdDebug, nullptr,
     [](const CfgRecord& r) -> std::uint32_t { return (r.residentCiDebugMask >> 2) & 1u; }, 0},
    {"CiRmTimeout", kCi, 0, 0, C::kIdRmTimeout, "250",
     [](const CfgRecord& r) -> std::uint32_t { return r.rmTimeout; }, 250},
    {"CiA24Base", kCi, 0, 0, C::kIdA24Base, "400000",
     [](const CfgRecord& r) -> std::uint32_t { return r.a24Base; }, 0x400000},
    {"CiA32Base", kCi, 0, 0, C::kIdA32Base, "40000000",
     [](const CfgRecord& r) -> std::uint32_t { return r.a32Base; }, 0x40000000},
    {"ServantArea", kServantArea, 0, 0, S::kIdServantArea, "7",
     [](const CfgRecord& r) -> std::uint32_t { return r.servantArea; }, 7},
    {"DcStartLa", kServantArea, 0, 0, S::kIdDcStartLa, "20",
     [](const CfgRecord& r) -> std::uint32_t { return r.dcStartLa; }, 20},
    {"DcBeginNormalOp", kServantArea, 0, 0, S::kIdDcBeginNormalOp, nullptr,
     &Flag<CfgGetDcBeginNormalOp>, 0},
    {"FailedResetBit", kEnable, 0, 0, E::kIdFailedResetBit, nullptr,
     &Flag<CfgGetFailedResetBit>, 0},
    {"SysfailMonitor", kEnable, 0, 0, E::kIdSysfailMonitor, nullptr,
     &Flag<CfgGetSysfailMonitor>, 0},
    {"ButtonSysreset", kEnable, 0, 0, E::kIdButtonSysreset, nullptr,
     &Flag<CfgGetButtonSysreset>, 0},
    {"ButtonLocalReset", kEnable, 0, 0, E::kIdButtonLocalReset, nullptr,
     &Flag<CfgGetButtonLocalReset>, 0},
    {"SysresetLocalReset", kEnable, 0, 0, E::kIdSysresetLocalReset, nullptr,
     &Flag<CfgGetSysresetLocalReset>, 0},
    {"HandlerLa", kMisc, M::kIdIntLevel, 2, M::kIdHandlerLa, "21",
     [](const CfgRecord& r) -> std::uint32_t { return r.intHandlerLa[2]; }, 0x21},
    {"SharedMemory", kMisc, 0, 0, M::kIdSharedMem, nullptr, &ProtocolBit<10>, 0},
    {"Master", kMisc, 0, 0, M::kIdMaster, nullptr, &ProtocolBit<13>, 1},
    {"SignalRegister", kMisc, 0, 0, M::kIdSignalReg, nullptr, &ProtocolBit<14>, 1},
    {"Commander", kMisc, 0, 0, M::kIdCommander, nullptr, &ProtocolBit<15>, 1},
    {"PioTransfer", kMisc, 0, 0, M::kIdPio, nullptr, &Flag<CfgGetDmaTransfer>, 0},
};
// clang-format on

class EveryField : public PageTest, public ::testing::WithParamInterface<Param> {
protected:
    const FieldCase& field() const { return std::get<0>(GetParam()); }
    Close close() const { return std::get<1>(GetParam()); }

    // The page of the case, shown on its sheet.
    CCfgPage& Show(fw::PropertySheet& sheet, QWidget* window, int index) {
        if (sheet.GetActiveIndex() != index) {
            ClickTab(index, window);
        }
        EXPECT_EQ(sheet.GetActiveIndex(), index);
        return *static_cast<CCfgPage*>(sheet.GetPage(index));
    }

    // As the keyboard chooses: Home takes the first item, Down the next ones.
    static void Choose(const CCfgPage& page, int comboId, int item) {
        auto* combo = qobject_cast<QComboBox*>(hands::Control(page, comboId));
        ASSERT_NE(combo, nullptr);
        combo->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < item; ++i) {
            QTest::keyClick(combo, Qt::Key_Down);
        }
        ASSERT_EQ(combo->currentIndex(), item);
    }

    // Changes the field on page and closes the step: Enter, which gives OK; or Apply, after
    // which the record the page edits holds the value, and OK.
    void ChangeAndTake(CCfgPage& page, const CfgRecord& edited, QDialog* window) {
        const FieldCase& c = field();
        if (c.comboId != 0) {
            ASSERT_NO_FATAL_FAILURE(Choose(page, c.comboId, c.item));
        }
        if (close() == Close::Apply) {
            // An earlier change has marked the page, so that Apply is open.
            page.SetModified(true);
        }
        QWidget* control = hands::Control(page, c.id);
        ASSERT_NE(control, nullptr);
        if (c.typed != nullptr) {
            hands::TypeInto(qobject_cast<QLineEdit*>(control), QString::fromLatin1(c.typed));
        } else {
            hands::Click(control);
            // A warning the click brought up may have taken the activation.
            ASSERT_TRUE(hands::Activate(window));
        }
        ASSERT_EQ(QApplication::focusWidget(), control);
        if (close() == Close::Enter) {
            hands::PressKey(control, Qt::Key_Return);
            EXPECT_FALSE(window->isVisible()) << "Enter did not close the sheet";
            return;
        }
        hands::Click(hands::WindowButton(window, fw::ID_APPLY_NOW));
        ASSERT_TRUE(hands::Activate(window));
        EXPECT_EQ(c.held(edited), c.expected) << "not in the record after Apply";
        hands::Click(hands::WindowButton(window, fw::IDOK));
        EXPECT_FALSE(window->isVisible()) << "OK did not close the sheet";
    }
};

TEST_P(EveryField, TakenWithTheFocusInItReachesTheRecord) {
    const FieldCase& c = field();
    const CfgRecord stored = Stored();
    ASSERT_NE(c.held(stored), c.expected) << "the case changes nothing";
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    const int result = RunGeneralSheet([&] {
        if (c.page < kFirstAdvanced) {
            ChangeAndTake(Show(g_sheetGeneral, Sheet(), c.page), Working(), Sheet());
            return;
        }
        EXPECT_TRUE(ClickAdvanced(*gpib_, [&] {
            ChangeAndTake(Show(g_sheetAdvanced, AdvancedSheet(), c.page - kFirstAdvanced),
                          Scratch(), AdvancedSheet());
        }));
        ASSERT_TRUE(ActivateSheet());
        ClickOk();
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(c.held(Working()), c.expected);
    EXPECT_EQ(c.held(controller_.Stored()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, EveryField,
                         ::testing::Combine(::testing::ValuesIn(kFields),
                                            ::testing::Values(Close::Enter, Close::Apply)),
                         [](const ::testing::TestParamInfo<Param>& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    NameOf(std::get<1>(p.param));
                         });

} // namespace
