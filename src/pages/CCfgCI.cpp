// In the handlers: to read is to read all controls into the members, to show is to write all
// members to the controls; the value of a hex text is HexToValue of it. While a position combo
// has no selection (-1) nothing of its position is read or written.
#include "pages/CCfgCI.h"

#include "config/cfg_accessors.h"
#include "controls/hex_edit.h"
#include "framework/data_exchange.h"
#include "hextext/hex_text.h"
#include "pages/hex_count.h"
#include "session/session.h"
#include "ui_CCfgCI.h"

#include <QAbstractButton>
#include <QComboBox>

#include <cstddef>
#include <iterator>

namespace {

constexpr int kNoPosition = -1;

// The fields by their place in CCfgCI::kFields, in the order in which loading and the revert
// take them; the static_assert after the table keeps the two in step.
enum FieldIndex { kRmTimeout, kA24Base, kA32Base, kFieldCount };

} // namespace

// The block's base and count and the fields of the two positions keep handlers of their own.
constexpr CCfgCI::Field CCfgCI::kFields[] = {
    // Decimal, compared as typed and stored in 16 bits; the field then shows what the record
    // holds.
    {kRmTimeout, nullptr, &CCfgCI::m_nRmTimeout, false, &pagefield::Set16<CfgSetRmTimeout>,
     &pagefield::Load<&CCfgCI::m_nRmTimeout, CfgGetRmTimeout>},
    {kA24Base, &CCfgCI::m_strA24Base, nullptr, false, &CfgSetA24Base,
     &pagefield::Load<&CCfgCI::m_dwA24Base, CfgGetA24Base>},
    {kA32Base, &CCfgCI::m_strA32Base, nullptr, false, &CfgSetA32Base,
     &pagefield::Load<&CCfgCI::m_dwA32Base, CfgGetA32Base>},
};

CCfgCI::CCfgCI() : CCfgPage(kTemplateId, g_pScratchCfg) {
    static_assert(std::size(kFields) == kFieldCount && IndexedInOrder(kFields),
                  "kFields must hold each field at its FieldIndex");
    static constexpr MessageMapEntry<CCfgCI> kMessageMap[] = {
        {kIdCiGlobalBase, fw::ControlEvent::Change, &CCfgCI::OnChangeCiGlobalBase},
        {kIdBlockCount, fw::ControlEvent::Change, &CCfgCI::OnChangeBlockCount},
        {kIdResidentCiBase, fw::ControlEvent::Change, &CCfgCI::OnChangeResidentCiBase},
        {kIdCiGlobalBase, fw::ControlEvent::Leave, &CCfgCI::OnKillfocusCiGlobalBase},
        {kIdBlockCount, fw::ControlEvent::Leave, &CCfgCI::OnKillfocusBlockCount},
        {kIdUserCiValue, fw::ControlEvent::Leave, &CCfgCI::OnKillfocusUserCiValue},
        {kIdResidentCiBase, fw::ControlEvent::Leave, &CCfgCI::OnKillfocusResidentCiBase},
        {kIdRmTimeout, fw::ControlEvent::Leave, &CCfgCI::OnKillfocusRmTimeout},
        {kIdA24Base, fw::ControlEvent::Leave, &CCfgCI::OnKillfocusA24Base},
        {kIdA32Base, fw::ControlEvent::Leave, &CCfgCI::OnKillfocusA32Base},
        {kIdResidentCiPos, fw::ControlEvent::SelectionChange, &CCfgCI::OnSelchangeResidentCiPos},
        {kIdUserCiPos, fw::ControlEvent::SelectionChange, &CCfgCI::OnSelchangeUserCiPos},
        {kIdDebug, fw::ControlEvent::Click, &CCfgCI::OnDebug},
        {kIdRevert, fw::ControlEvent::Click, &CCfgCI::OnRevertToFactory},
    };
    MapMessages(this, kMessageMap);
}

CCfgCI::~CCfgCI() = default;

void CCfgCI::CreateControls(QWidget* host) {
    Ui::CCfgCI().setupUi(host);
}

void CCfgCI::DoDataExchange(fw::DataExchange& dx) {
    dx.Control(kIdA32Base, m_editA32Base);
    dx.Control(kIdA24Base, m_editA24Base);
    dx.Control(kIdDebug, m_btnDebug);
    dx.Control(kIdUserCiPos, m_comboUserCiPos);
    dx.Control(kIdResidentCiPos, m_comboResidentCiPos);
    dx.Control(kIdResidentCiBase, m_editResidentCiBase);
    dx.Control(kIdBlockCount, m_editBlockCount);
    dx.Control(kIdCiGlobalBase, m_editCiGlobalBase);
    dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
    dx.Check(kIdDciInactive, m_bDciInactive);
    dx.Text(kIdResidentCiBase, m_strResidentCiBase, 8);
    dx.Text(kIdCiGlobalBase, m_strCiGlobalBase, 8);
    dx.ComboIndex(kIdResidentCiPos, m_nResidentCiPos);
    dx.ComboIndex(kIdUserCiPos, m_nUserCiPos);
    dx.Check(kIdDebug, m_bDebug);
    dx.Text(kIdA24Base, m_strA24Base, 6);
    dx.Text(kIdA32Base, m_strA32Base, 8);
    dx.Decimal(kIdRmTimeout, m_nRmTimeout);
    dx.Text(kIdBlockCount, m_strBlockCount);
    dx.Text(kIdUserCiValue, m_strUserCiValue);
}

void CCfgCI::LoadBlock() {
    CfgGetCiGlobalBase(m_pRecord, &m_dwCiGlobalBase);
    m_strCiGlobalBase = ValueToHex(m_dwCiGlobalBase);
    m_bDciInactive = CfgGetDciInactive(m_pRecord);
    CfgGetCiBlockCount(m_pRecord, &m_wBlockCount);
    m_strBlockCount = ValueToHex(m_wBlockCount);
}

void CCfgCI::LoadPage() {
    LoadBlock();
    for (const Field& field : kFields) {
        pagefield::Load(*this, field, m_pRecord);
    }
}

bool CCfgCI::OnInitDialog() {
    LoadPage();
    return CCfgPage::OnInitDialog();
}

// Both positions return to no selection; the enable state of Debug stays as it is.
void CCfgCI::RefreshFromRecord() {
    LoadPage();
    m_nResidentCiPos = kNoPosition;
    m_strResidentCiBase.clear();
    m_bDebug = 0;
    m_nUserCiPos = kNoPosition;
    m_strUserCiValue.clear();
    m_nReturnValue = CFG_OK;
    UpdateData(false);
}

void CCfgCI::OnChangeCiGlobalBase() {
    m_bBaseEditedLast = true;
}

void CCfgCI::OnChangeBlockCount() {
    m_bBaseEditedLast = false;
}

// Not in kFields: the base and the count are stored together.
// Leaving "CI Global Block Base:": a new base takes the typed count again, clamped to what fits
// above it; a refused base or a count of 0 sends the user to the count.
void CCfgCI::OnKillfocusCiGlobalBase() {
    const std::uint32_t old = HexToValue(m_strCiGlobalBase);
    UpdateData(true);
    const std::uint32_t base = HexToValue(m_strCiGlobalBase);
    if (base == old) {
        return;
    }
    const int status = CfgSetCiGlobalBase(m_pRecord, base);
    m_nReturnValue = status;
    CfgGetCiGlobalBase(m_pRecord, &m_dwCiGlobalBase);
    m_strCiGlobalBase = ValueToHex(m_dwCiGlobalBase);
    const std::uint16_t count = HexCount(m_strBlockCount).AtMost16();
    if (count != 0 && status == CFG_OK) {
        m_nReturnValue = CfgSetCiBlockCount(m_pRecord, count);
        LoadBlock();
    } else if (m_editBlockCount != nullptr) {
        m_editBlockCount->setFocus(Qt::OtherFocusReason);
        m_editBlockCount->selectAll();
    }
    UpdateData(false);
}

// Not in kFields: compared at full width (HexCount), and the base is read back with it.
// Leaving "No. of 4K Blocks:": the whole typed number is compared, at any length, and the
// setter, which clamps to what fits, gets at most 0xFFFF.
void CCfgCI::OnKillfocusBlockCount() {
    const HexCount old(m_strBlockCount);
    UpdateData(true);
    const HexCount count(m_strBlockCount);
    if (count == old) {
        return;
    }
    m_nReturnValue = CfgSetCiBlockCount(m_pRecord, count.AtMost16());
    LoadBlock();
    UpdateData(false);
}

void CCfgCI::OnSelchangeUserCiPos() {
    UpdateData(true);
    if (m_nUserCiPos != kNoPosition) {
        CfgGetUserCiVarAddr(m_pRecord, m_nUserCiPos, &m_dwUserCiValue);
        m_strUserCiValue = ValueToHex(m_dwUserCiValue);
    }
    UpdateData(false);
}

// Not in kFields: written for the chosen position every time the field is left, no comparison.
void CCfgCI::OnKillfocusUserCiValue() {
    UpdateData(true);
    if (m_nUserCiPos != kNoPosition) {
        m_nReturnValue = CfgSetUserCiVarAddr(m_pRecord, m_nUserCiPos, HexToValue(m_strUserCiValue));
        CfgGetUserCiVarAddr(m_pRecord, m_nUserCiPos, &m_dwUserCiValue);
        m_strUserCiValue = ValueToHex(m_dwUserCiValue);
    }
    UpdateData(false);
}

void CCfgCI::EnableDebugForStoredBase() {
    EnableItem(kIdDebug, m_dwResidentCiBase != 0);
}

void CCfgCI::OnSelchangeResidentCiPos() {
    UpdateData(true);
    if (m_nResidentCiPos != kNoPosition) {
        CfgGetResidentCiBase(m_pRecord, m_nResidentCiPos, &m_dwResidentCiBase);
        m_strResidentCiBase = ValueToHex(m_dwResidentCiBase);
        m_bDebug = CfgGetResidentCiDebug(m_pRecord, m_nResidentCiPos);
        EnableDebugForStoredBase();
    }
    UpdateData(false);
}

// Every edit of "Base Address": Debug opens when the value becomes non-zero, and closes,
// unchecked, when it becomes 0.
void CCfgCI::OnChangeResidentCiBase() {
    const std::uint32_t old = HexToValue(m_strResidentCiBase);
    UpdateData(true);
    const std::uint32_t base = HexToValue(m_strResidentCiBase);
    if (old == 0 && base != 0) {
        EnableItem(kIdDebug, true);
        return;
    }
    if (base == 0) {
        EnableItem(kIdDebug, false);
        m_bDebug = 0;
        UpdateData(false);
    }
}

void CCfgCI::StoreResidentCi() {
    m_nReturnValue =
        CfgSetResidentCi(m_pRecord, m_nResidentCiPos, HexToValue(m_strResidentCiBase), m_bDebug);
    CfgGetResidentCiBase(m_pRecord, m_nResidentCiPos, &m_dwResidentCiBase);
    m_bDebug = CfgGetResidentCiDebug(m_pRecord, m_nResidentCiPos);
    m_strResidentCiBase = ValueToHex(m_dwResidentCiBase);
}

// Not in kFields: written for the chosen position with Debug, no comparison.
void CCfgCI::OnKillfocusResidentCiBase() {
    UpdateData(true);
    if (m_nResidentCiPos != kNoPosition) {
        StoreResidentCi();
    }
    EnableDebugForStoredBase();
    UpdateData(false);
}

// The base text and the new Debug state are written together.
void CCfgCI::OnDebug() {
    UpdateData(true);
    if (m_nResidentCiPos != kNoPosition) {
        StoreResidentCi();
    }
    UpdateData(false);
}

void CCfgCI::OnKillfocusRmTimeout() {
    LeaveField(*this, kFields[kRmTimeout]);
}

void CCfgCI::OnKillfocusA24Base() {
    LeaveField(*this, kFields[kA24Base]);
}

void CCfgCI::OnKillfocusA32Base() {
    LeaveField(*this, kFields[kA32Base]);
}

// Leaving the page stores what is pending, without showing it. The count follows a new base
// only when the base was accepted.
bool CCfgCI::OnKillActive() {
    const auto old = pagefield::AllTyped(*this, kFields);
    const std::uint32_t oldBase = HexToValue(m_strCiGlobalBase);
    const HexCount oldCount(m_strBlockCount);
    UpdateData(true);
    const auto storeChanged = [&](FieldIndex i) { StoreIfChanged(*this, kFields[i], old[i]); };
    storeChanged(kA24Base);
    storeChanged(kA32Base);
    const std::uint32_t base = HexToValue(m_strCiGlobalBase);
    const HexCount count(m_strBlockCount);
    if (base != oldBase || count != oldCount) {
        if (m_bBaseEditedLast) {
            m_nReturnValue = CfgSetCiGlobalBase(m_pRecord, base);
            if (m_nReturnValue == CFG_OK) {
                // A count of 0 asks for as many blocks as fit up to the memory top.
                const std::uint16_t blocks = count.AtMost16();
                m_nReturnValue = CfgSetCiBlockCount(m_pRecord, blocks == 0 ? 0xFFFF : blocks);
            }
        } else {
            m_nReturnValue = CfgSetCiBlockCount(m_pRecord, count.AtMost16());
        }
    }
    if (m_nResidentCiPos != kNoPosition) {
        m_nReturnValue = CfgSetResidentCi(m_pRecord, m_nResidentCiPos,
                                          HexToValue(m_strResidentCiBase), m_bDebug);
    }
    if (m_nUserCiPos != kNoPosition) {
        m_nReturnValue = CfgSetUserCiVarAddr(m_pRecord, m_nUserCiPos, HexToValue(m_strUserCiValue));
    }
    storeChanged(kRmTimeout);
    return CCfgPage::OnKillActive();
}

// The refresh that follows shows the record's values and leaves both positions unselected.
int CCfgCI::RevertPageToFactory() {
    FirstRefusal status;
    const CfgRecord* factory = m_pFactory.get();

    CfgGetCiGlobalBase(factory, &m_dwCiGlobalBase);
    status.Note(CfgSetCiGlobalBase(m_pRecord, m_dwCiGlobalBase));
    CfgGetCiBlockCount(factory, &m_wBlockCount);
    status.Note(CfgSetCiBlockCount(m_pRecord, m_wBlockCount));
    for (const Field& field : kFields) {
        status.Note(RevertField(*this, field));
    }
    for (int i = 0; i < static_cast<int>(std::size(factory->residentCiBase)); ++i) {
        std::uint32_t base = 0;
        CfgGetResidentCiBase(factory, i, &base);
        status.Note(CfgSetResidentCi(m_pRecord, i, base, CfgGetResidentCiDebug(factory, i)));
    }
    for (int i = 0; i < static_cast<int>(std::size(factory->userCiVarAddr)); ++i) {
        std::uint32_t value = 0;
        CfgGetUserCiVarAddr(factory, i, &value);
        status.Note(CfgSetUserCiVarAddr(m_pRecord, i, value));
    }
    return status.status();
}
