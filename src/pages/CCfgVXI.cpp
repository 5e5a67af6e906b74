#include "pages/CCfgVXI.h"

#include "config/cfg_accessors.h"
#include "controls/hex_edit.h"
#include "framework/data_exchange.h"
#include "session/session.h"
#include "ui_CCfgVXI.h"

CCfgVXI::CCfgVXI() : CCfgPage(kTemplateId, g_pWorkingCfg) {
    static constexpr MessageMapEntry<CCfgVXI> kMessageMap[] = {
        {kIdAdvanced, fw::ControlEvent::Click, &CCfgVXI::OnAdvanced},
        {kIdRevert, fw::ControlEvent::Click, &CCfgVXI::OnRevertToFactory},
        {kIdLogicalAddr, fw::ControlEvent::Leave, &CCfgVXI::OnLeaveLogicalAddr},
        {kIdA24, fw::ControlEvent::Click, &CCfgVXI::OnButtonClicked},
        {kIdA32, fw::ControlEvent::Click, &CCfgVXI::OnButtonClicked},
        {kIdMessageBased, fw::ControlEvent::Click, &CCfgVXI::OnButtonClicked},
        {kIdRegisterBased, fw::ControlEvent::Click, &CCfgVXI::OnButtonClicked},
        {kIdSlot0, fw::ControlEvent::Click, &CCfgVXI::OnButtonClicked},
    };
    MapMessages(this, kMessageMap);
}

CCfgVXI::~CCfgVXI() = default;

// The controls are found by their identifiers, so the generated class is needed only to build
// them.
void CCfgVXI::CreateControls(QWidget* host) {
    Ui::CCfgVXI().setupUi(host);
}

void CCfgVXI::DoDataExchange(fw::DataExchange& dx) {
    dx.Control(kIdLogicalAddr, m_editLogicalAddr);
    dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
    dx.Radio(kIdA24, m_nSlaveSpace);
    dx.Decimal(kIdLogicalAddr, m_nLogicalAddr);
    dx.Check(kIdSlot0, m_bSlot0);
    dx.Radio(kIdMessageBased, m_nDeviceType);
}

// To load the page: every member from the record.
void CCfgVXI::LoadPage() {
    std::uint8_t logicalAddr = 0;
    CfgGetLogicalAddr(m_pRecord, &logicalAddr);
    m_nLogicalAddr = logicalAddr;
    m_bSlot0 = CfgGetSlot0Device(m_pRecord);
    m_nSlaveSpace = CfgGetSlaveA24(m_pRecord) ? kA24Space : kA32Space;
    m_nDeviceType = CfgGetMessageBased(m_pRecord) ? kMessageBased : kRegisterBased;
}

// To store the buttons: the check box and both radio groups into the record.
void CCfgVXI::StoreButtons() {
    CfgSetSlot0Device(m_pRecord, m_bSlot0);
    CfgSetMessageBased(m_pRecord, m_nDeviceType == kMessageBased);
    CfgSetSlaveA24(m_pRecord, m_nSlaveSpace == kA24Space);
}

bool CCfgVXI::OnInitDialog() {
    LoadPage();
    CCfgPage::OnInitDialog();
    return true;
}

void CCfgVXI::RefreshFromRecord() {
    LoadPage();
    m_nReturnValue = CFG_OK;
    UpdateData(false);
}

// Unlike the other pages, this one refreshes at every activation, the first included, so it
// bypasses the common pattern of CCfgPage.
bool CCfgVXI::OnSetActive() {
    m_bShown = true;
    RefreshFromRecord();
    return fw::PropertyPage::OnSetActive(); // NOLINT(bugprone-parent-virtual-call)
}

// Leaving "Logical Address:": every 8-bit value is taken; the field then shows the record's.
void CCfgVXI::OnLeaveLogicalAddr() {
    const std::uint32_t previous = m_nLogicalAddr;
    UpdateData(true);
    if (m_nLogicalAddr == previous) {
        return;
    }
    m_nReturnValue = CfgSetLogicalAddr(m_pRecord, Low8(m_nLogicalAddr));
    std::uint8_t stored = 0;
    CfgGetLogicalAddr(m_pRecord, &stored);
    m_nLogicalAddr = stored;
    SetModified(true);
    UpdateData(false);
}

// Radio buttons and the check box reach the record when the page is left or applied.
void CCfgVXI::OnButtonClicked() {
    SetModified(true);
}

bool CCfgVXI::OnKillActive() {
    const std::uint32_t previous = m_nLogicalAddr;
    UpdateData(true);
    if (m_nLogicalAddr != previous) {
        m_nReturnValue = CfgSetLogicalAddr(m_pRecord, Low8(m_nLogicalAddr));
        if (m_nReturnValue == CFG_OK) {
            SetModified(true);
        }
    }
    StoreButtons();
    return CCfgPage::OnKillActive();
}

// The buttons again (the GPIB page, which applies first, has written them already: the sheet
// left this page, or asked it as the current one, before any apply).
bool CCfgVXI::OnApply() {
    UpdateData(true);
    StoreButtons();
    CCfgPage::OnApply();
    return true;
}

// After an apply the page shows the record's values and a status of 0.
void CCfgVXI::OnOK() {
    RefreshFromRecord();
    CCfgPage::OnOK();
}

int CCfgVXI::RevertPageToFactory() {
    FirstRefusal status;
    const CfgRecord* factory = m_pFactory.get();

    std::uint8_t logicalAddr = 0;
    CfgGetLogicalAddr(factory, &logicalAddr);
    m_nLogicalAddr = logicalAddr;
    status.Note(CfgSetLogicalAddr(m_pRecord, logicalAddr));

    m_bSlot0 = CfgGetSlot0Device(factory);
    status.Note(CfgSetSlot0Device(m_pRecord, m_bSlot0));

    m_nSlaveSpace = CfgGetSlaveA24(factory) ? kA24Space : kA32Space;
    status.Note(CfgSetSlaveA24(m_pRecord, m_nSlaveSpace == kA24Space));

    m_nDeviceType = CfgGetMessageBased(factory) ? kMessageBased : kRegisterBased;
    status.Note(CfgSetMessageBased(m_pRecord, m_nDeviceType == kMessageBased));
    return status.status();
}
