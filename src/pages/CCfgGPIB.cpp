// In the handlers: to load a member is to call its getter on the record, to read is to read
// all controls into the members, to show is to write all members to the controls.
#include "pages/CCfgGPIB.h"

#include "config/cfg_accessors.h"
#include "controls/hex_edit.h"
#include "framework/data_exchange.h"
#include "framework/message_box.h"
#include "session/session.h"
#include "ui_CCfgGPIB.h"

#include <QLineEdit>
#include <QString>

#include <cstddef>

namespace {

// The address byte passed with the modes that carry no address.
constexpr std::uint8_t kNoAddress = 0xFF;

bool Bit(std::uint32_t mask, int n) {
    return ((mask >> n) & 1u) != 0;
}

} // namespace

CCfgGPIB::CCfgGPIB() : CCfgPage(kTemplateId, g_pWorkingCfg) {
    static constexpr MessageMapEntry<CCfgGPIB> kMessageMap[] = {
        {kIdAvoid, fw::ControlEvent::Click, &CCfgGPIB::OnAvoidAddresses},
        {kIdAdvanced, fw::ControlEvent::Click, &CCfgGPIB::OnAdvanced},
        {kIdRevert, fw::ControlEvent::Click, &CCfgGPIB::OnRevertToFactory},
        {kIdDefault, fw::ControlEvent::Click, &CCfgGPIB::OnDefault},
        {kIdNone, fw::ControlEvent::Click, &CCfgGPIB::OnNone},
        {kIdSet, fw::ControlEvent::Click, &CCfgGPIB::OnSet},
        {kIdPrimaryAddr, fw::ControlEvent::Leave, &CCfgGPIB::OnLeavePrimaryAddr},
        {kIdPrimary, fw::ControlEvent::Click, &CCfgGPIB::OnPrimary},
        {kIdSecondary, fw::ControlEvent::Click, &CCfgGPIB::OnSecondary},
        {kIdGpibAddr, fw::ControlEvent::Leave, &CCfgGPIB::OnLeaveGpibAddr},
    };
    MapMessages(this, kMessageMap);
}

CCfgGPIB::~CCfgGPIB() = default;

// The controls are found by their identifiers, so the generated class is needed only to build
// them.
void CCfgGPIB::CreateControls(QWidget* host) {
    Ui::CCfgGPIB().setupUi(host);
}

void CCfgGPIB::DoDataExchange(fw::DataExchange& dx) {
    dx.Control(kIdGpibAddr, m_editGpibAddr);
    dx.Control(kIdPrimaryAddr, m_editPrimaryAddr);
    dx.Radio(kIdDefault, m_nAssignMode);
    dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
    dx.Decimal(kIdPrimaryAddr, m_nPrimaryAddr);
    dx.Radio(kIdSecondary, m_nMultAddrMode);
    dx.Decimal(kIdGpibAddr, m_nGpibAddr);
}

void CCfgGPIB::LoadMultAddrMode() {
    m_nMultAddrMode =
        CfgGetSecondaryAddressing(m_pRecord) ? kSecondaryAddressing : kMultiplePrimaryAddressing;
}

void CCfgGPIB::LoadAssignMode() {
    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(m_pRecord, &mode);
    m_nAssignMode = static_cast<std::int32_t>(mode);
}

void CCfgGPIB::LoadGpibAddr() {
    std::uint8_t address = 0;
    CfgGetGpibAddrAssign(m_pRecord, &address);
    m_nGpibAddr = address;
}

void CCfgGPIB::LoadAvoidMask() {
    CfgGetGpibAvoidMask(m_pRecord, &m_nAvoidMask);
}

void CCfgGPIB::LoadPrimaryAddr() {
    std::uint8_t address = 0;
    CfgGetGpibPrimaryAddr(m_pRecord, &address);
    m_nPrimaryAddr = address;
}

void CCfgGPIB::WarnMultiplePrimary() {
    fw::MessageBox(QStringLiteral("Warning: VISA does not support Multiple Primary Addressing"));
}

bool CCfgGPIB::OnInitDialog() {
    LoadMultAddrMode();
    LoadAssignMode();
    if (m_nAssignMode == CFG_GPIB_ADDR_SET) {
        LoadGpibAddr();
    }
    LoadAvoidMask();
    if (m_nMultAddrMode == kSecondaryAddressing) {
        LoadPrimaryAddr();
    }
    CCfgPage::OnInitDialog();
    EnableItem(kIdGpibAddr, m_nAssignMode == CFG_GPIB_ADDR_SET);
    if (m_nMultAddrMode == kSecondaryAddressing) {
        EnableItem(kIdPrimaryAddr, true);
    } else {
        EnableItem(kIdPrimaryAddr, false);
        WarnMultiplePrimary();
    }
    return true;
}

void CCfgGPIB::RefreshFromRecord() {
    LoadMultAddrMode();
    LoadAssignMode();
    if (m_nAssignMode == CFG_GPIB_ADDR_SET) {
        LoadGpibAddr();
    }
    LoadAvoidMask();
    if (m_nMultAddrMode == kSecondaryAddressing) {
        LoadPrimaryAddr();
        EnableItem(kIdPrimaryAddr, true);
    } else {
        EnableItem(kIdPrimaryAddr, false);
        WarnMultiplePrimary();
    }
    if (m_nAssignMode == CFG_GPIB_ADDR_SET) {
        EnableItem(kIdGpibAddr, true);
    } else {
        EnableItem(kIdGpibAddr, false);
        m_nGpibAddr = 0;
    }
    m_nReturnValue = CFG_OK;
    UpdateData(false);
}

// "Secondary": refused without a word in Default mode when address 0, the default address of
// secondary addressing, is in the page's mask; the radio group then shows the record's mode.
void CCfgGPIB::OnSecondary() {
    UpdateData(true);
    if (m_nAssignMode != CFG_GPIB_ADDR_DEFAULT || !Bit(m_nAvoidMask, 0)) {
        m_nReturnValue = CfgSetSecondaryAddressing(m_pRecord, 1);
        if (m_nReturnValue == CFG_OK) {
            EnableItem(kIdPrimaryAddr, true);
            LoadPrimaryAddr();
            SetModified(true);
        }
    }
    LoadMultAddrMode();
    UpdateData(false);
}

// "Primary": the same with address 1, the default address of multiple primary addressing. The
// record may now avoid address 0; the page's mask is read again only at the next refresh.
void CCfgGPIB::OnPrimary() {
    UpdateData(true);
    if (m_nAssignMode != CFG_GPIB_ADDR_DEFAULT || !Bit(m_nAvoidMask, 1)) {
        m_nReturnValue = CfgSetSecondaryAddressing(m_pRecord, 0);
        if (m_nReturnValue == CFG_OK) {
            EnableItem(kIdPrimaryAddr, false);
            WarnMultiplePrimary();
            SetModified(true);
        }
    }
    LoadMultAddrMode();
    UpdateData(false);
}

void CCfgGPIB::CommitModeWithoutAddress() {
    UpdateData(true);
    m_nReturnValue = CfgSetGpibAddrAssign(m_pRecord, m_nAssignMode, kNoAddress);
    LoadAssignMode();
    if (m_nAssignMode != CFG_GPIB_ADDR_SET) {
        EnableItem(kIdGpibAddr, false);
        m_nGpibAddr = 0;
    }
}

// "Default": refused with CFG_E_AVOIDED when the record avoids its default address.
void CCfgGPIB::OnDefault() {
    CommitModeWithoutAddress();
    if (m_nReturnValue == CFG_OK) {
        SetModified(true);
    }
    UpdateData(false);
}

// "None": always taken; no address is in use any more.
void CCfgGPIB::OnNone() {
    CommitModeWithoutAddress();
    m_dlgAvoid.m_nCurrentAddr = -1;
    if (m_nReturnValue == CFG_OK) {
        SetModified(true);
    }
    UpdateData(false);
}

// "Set": the address field opens for the entry; the mode is committed with the address when
// the field is left.
void CCfgGPIB::OnSet() {
    UpdateData(true);
    EnableItem(kIdGpibAddr, true);
    if (m_editGpibAddr != nullptr) {
        m_editGpibAddr->setFocus(Qt::OtherFocusReason);
        m_editGpibAddr->selectAll();
    }
}

// Leaving "GPIB Address:". An address of 0 is committed each time, changed or not.
void CCfgGPIB::OnLeaveGpibAddr() {
    const std::uint32_t previous = m_nGpibAddr;
    UpdateData(true);
    if (m_nGpibAddr == previous && m_nGpibAddr != 0) {
        return;
    }
    m_nReturnValue = CfgSetGpibAddrAssign(m_pRecord, m_nAssignMode, Low8(m_nGpibAddr));
    LoadAssignMode();
    if (m_nAssignMode == CFG_GPIB_ADDR_SET) {
        LoadGpibAddr();
    } else {
        EnableItem(kIdGpibAddr, false);
        m_nGpibAddr = 0;
    }
    if (m_nReturnValue == CFG_OK) {
        SetModified(true);
    }
    UpdateData(false);
}

// Leaving "GPIB Primary Address:".
void CCfgGPIB::OnLeavePrimaryAddr() {
    const std::uint32_t previous = m_nPrimaryAddr;
    UpdateData(true);
    if (m_nPrimaryAddr == previous) {
        return;
    }
    m_nReturnValue = CfgSetGpibPrimaryAddr(m_pRecord, Low8(m_nPrimaryAddr));
    LoadPrimaryAddr();
    UpdateData(false);
    if (m_nReturnValue == CFG_OK) {
        SetModified(true);
    }
}

// "GPIB Addresses To Avoid": edits the page's copy of the mask as it stands, then stores it.
void CCfgGPIB::OnAvoidAddresses() {
    if (m_nAssignMode == CFG_GPIB_ADDR_DEFAULT) {
        m_dlgAvoid.m_nCurrentAddr = m_nMultAddrMode == kSecondaryAddressing ? 0 : 1;
    } else if (m_nAssignMode == CFG_GPIB_ADDR_SET) {
        m_dlgAvoid.m_nCurrentAddr = static_cast<std::int32_t>(m_nGpibAddr);
    }
    for (std::size_t n = 0; n < m_dlgAvoid.m_bAvoid.size(); ++n) {
        m_dlgAvoid.m_bAvoid[n] = Bit(m_nAvoidMask, static_cast<int>(n)) ? 1 : 0;
    }
    if (m_dlgAvoid.DoModal() != fw::IDOK) {
        return;
    }
    for (std::size_t n = 0; n < m_dlgAvoid.m_bAvoid.size(); ++n) {
        const std::uint32_t bit = 1u << n;
        m_nAvoidMask = m_dlgAvoid.m_bAvoid[n] != 0 ? (m_nAvoidMask | bit) : (m_nAvoidMask & ~bit);
    }
    SetModified(true);
    CfgSetGpibAvoidMask(m_pRecord, m_nAvoidMask);
}

// Leaving the page commits what the address fields hold; nothing is shown, the page goes.
bool CCfgGPIB::OnKillActive() {
    const std::uint32_t previousPrimary = m_nPrimaryAddr;
    const std::uint32_t previousAddr = m_nGpibAddr;
    UpdateData(true);
    if (m_nPrimaryAddr != previousPrimary) {
        m_nReturnValue = CfgSetGpibPrimaryAddr(m_pRecord, Low8(m_nPrimaryAddr));
        if (m_nReturnValue == CFG_OK) {
            SetModified(true);
        }
    }
    if (m_nAssignMode == CFG_GPIB_ADDR_SET && (m_nGpibAddr != previousAddr || m_nGpibAddr == 0)) {
        m_nReturnValue = CfgSetGpibAddrAssign(m_pRecord, CFG_GPIB_ADDR_SET, Low8(m_nGpibAddr));
        if (m_nReturnValue == CFG_OK) {
            SetModified(true);
        }
    }
    return CCfgPage::OnKillActive();
}

// OK and Apply: the working record goes to the controller, when it differs from what the
// controller holds. A failed write keeps the sheet open and the page modified, so the user
// can try again or cancel; the edits are never dropped as if written.
bool CCfgGPIB::OnApply() {
    if (!CfgWriteUnderProgress(m_pRecord)) {
        return false;
    }
    return CCfgPage::OnApply();
}

// The factory mask is stored before the assignment mode, so the mode is judged against the
// mask the record ends with.
int CCfgGPIB::RevertPageToFactory() {
    FirstRefusal status;
    const CfgRecord* factory = m_pFactory.get();

    m_nMultAddrMode =
        CfgGetSecondaryAddressing(factory) ? kSecondaryAddressing : kMultiplePrimaryAddressing;
    status.Note(CfgSetSecondaryAddressing(m_pRecord, m_nMultAddrMode == kSecondaryAddressing));

    CfgGetGpibAvoidMask(factory, &m_nAvoidMask);
    status.Note(CfgSetGpibAvoidMask(m_pRecord, m_nAvoidMask));

    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(factory, &mode);
    m_nAssignMode = static_cast<std::int32_t>(mode);
    if (m_nAssignMode == CFG_GPIB_ADDR_SET) {
        std::uint8_t address = 0;
        CfgGetGpibAddrAssign(factory, &address);
        m_nGpibAddr = address;
        status.Note(CfgSetGpibAddrAssign(m_pRecord, CFG_GPIB_ADDR_SET, address));
    } else {
        m_nGpibAddr = 0;
        status.Note(CfgSetGpibAddrAssign(m_pRecord, m_nAssignMode, kNoAddress));
    }

    if (m_nMultAddrMode == kSecondaryAddressing) {
        std::uint8_t primary = 0;
        CfgGetGpibPrimaryAddr(factory, &primary);
        m_nPrimaryAddr = primary;
        status.Note(CfgSetGpibPrimaryAddr(m_pRecord, primary));
    }
    return status.status();
}

void CCfgGPIB::AfterRevertToFactory() {
    SetModified(true);
}
