// In the handlers: to read is to read all controls into the members, to show is to write all
// members to the controls.
#include "pages/CCfgAdvMisc.h"

#include "config/cfg_accessors.h"
#include "controls/hex_edit.h"
#include "framework/data_exchange.h"
#include "hextext/hex_text.h"
#include "session/session.h"
#include "ui_CCfgAdvMisc.h"

namespace {

constexpr int kLevels = 7; // interrupt levels 1 to 7, indexes 0 to 6

} // namespace

// A clear bit of the protocol register announces the capability, so a checked box is a clear
// bit.
const CCfgAdvMisc::Capability CCfgAdvMisc::kCapabilities[4] = {
    {&CCfgAdvMisc::m_bSharedMem, 10},
    {&CCfgAdvMisc::m_bMaster, 13},
    {&CCfgAdvMisc::m_bSignalReg, 14},
    {&CCfgAdvMisc::m_bCommander, 15},
};

CCfgAdvMisc::CCfgAdvMisc() : CCfgPage(kTemplateId, g_pScratchCfg) {
    static constexpr MessageMapEntry<CCfgAdvMisc> kMessageMap[] = {
        {kIdRevert, fw::ControlEvent::Click, &CCfgAdvMisc::OnRevertToFactory},
        {kIdIntLevel, fw::ControlEvent::SelectionChange, &CCfgAdvMisc::OnSelectLevel},
        {kIdHandlerLa, fw::ControlEvent::Leave, &CCfgAdvMisc::OnLeaveHandlerLa},
        {kIdCommander, fw::ControlEvent::Click, &CCfgAdvMisc::OnCapabilityClicked},
        {kIdSignalReg, fw::ControlEvent::Click, &CCfgAdvMisc::OnCapabilityClicked},
        {kIdMaster, fw::ControlEvent::Click, &CCfgAdvMisc::OnCapabilityClicked},
        {kIdSharedMem, fw::ControlEvent::Click, &CCfgAdvMisc::OnCapabilityClicked},
    };
    MapMessages(this, kMessageMap);
}

CCfgAdvMisc::~CCfgAdvMisc() = default;

// The controls are found by their identifiers, so the generated class is needed only to build
// them.
void CCfgAdvMisc::CreateControls(QWidget* host) {
    Ui::CCfgAdvMisc().setupUi(host);
}

void CCfgAdvMisc::DoDataExchange(fw::DataExchange& dx) {
    dx.Control(kIdHandlerLa, m_editHandlerLa);
    dx.Check(kIdCommander, m_bCommander);
    dx.Check(kIdMaster, m_bMaster);
    dx.Check(kIdSignalReg, m_bSignalReg);
    dx.Check(kIdSharedMem, m_bSharedMem);
    dx.Radio(kIdDma, m_nTransferMode);
    dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
    dx.Text(kIdHandlerLa, m_strHandlerLa, kHandlerLaLength);
    dx.ComboIndex(kIdIntLevel, m_nIntLevel);
}

void CCfgAdvMisc::LoadCapabilities(const CfgRecord* record) {
    CfgGetProtocolReg(record, &m_wProtocolReg);
    for (const Capability& capability : kCapabilities) {
        this->*capability.member = ((m_wProtocolReg >> capability.bit) & 1u) == 0 ? 1 : 0;
    }
}

void CCfgAdvMisc::LoadButtons(const CfgRecord* record) {
    LoadCapabilities(record);
    m_nTransferMode = CfgGetDmaTransfer(record) ? kDma : kPio;
}

std::uint16_t CCfgAdvMisc::ProtocolRegFromBoxes() const {
    unsigned value = m_wProtocolReg;
    for (const Capability& capability : kCapabilities) {
        const unsigned bit = 1u << capability.bit;
        value = this->*capability.member != 0 ? (value & ~bit) : (value | bit);
    }
    return static_cast<std::uint16_t>(value);
}

bool CCfgAdvMisc::OnInitDialog() {
    LoadButtons(m_pRecord);
    CCfgPage::OnInitDialog();
    return true;
}

// After a restore the record may hold another address for the selected level than the text
// reads; the field then shows the record's, so that leaving it does not store the old one.
void CCfgAdvMisc::RefreshFromRecord() {
    LoadButtons(m_pRecord);
    m_nReturnValue = CFG_OK;
    if (m_nIntLevel != kNoLevel) {
        CfgGetIntHandlerLa(m_pRecord, m_nIntLevel, &m_nHandlerLa);
        if (Low8(HexToValue(m_strHandlerLa)) != m_nHandlerLa) {
            m_strHandlerLa = ValueToHex(m_nHandlerLa);
        }
    }
    UpdateData(false);
}

// "Level": shows the chosen level's address, also when the same level is chosen again.
void CCfgAdvMisc::OnSelectLevel() {
    UpdateData(true);
    if (m_nIntLevel != kNoLevel) {
        CfgGetIntHandlerLa(m_pRecord, m_nIntLevel, &m_nHandlerLa);
        m_strHandlerLa = ValueToHex(m_nHandlerLa);
    }
    UpdateData(false);
}

void CCfgAdvMisc::StoreHandlerLa() {
    if (m_nIntLevel == kNoLevel) {
        return;
    }
    m_nReturnValue = CfgSetIntHandlerLa(m_pRecord, m_nIntLevel, Low8(HexToValue(m_strHandlerLa)));
    CfgGetIntHandlerLa(m_pRecord, m_nIntLevel, &m_nHandlerLa);
}

// Leaving "Logical Addr.": stored for the selected level every time, changed or not; the text
// stays as typed (an empty field stores 0).
void CCfgAdvMisc::OnLeaveHandlerLa() {
    UpdateData(true);
    StoreHandlerLa();
    UpdateData(false);
}

// A capability box: the protocol register takes the change at once, or the refusal of a
// locked register is shown and the boxes show what the record holds.
void CCfgAdvMisc::OnCapabilityClicked() {
    UpdateData(true);
    m_nReturnValue = CfgSetProtocolReg(m_pRecord, ProtocolRegFromBoxes());
    LoadCapabilities(m_pRecord);
    UpdateData(false);
}

bool CCfgAdvMisc::OnKillActive() {
    UpdateData(true);
    StoreHandlerLa();
    m_wProtocolReg = ProtocolRegFromBoxes();
    CfgSetProtocolReg(m_pRecord, m_wProtocolReg);
    CfgSetDmaTransfer(m_pRecord, m_nTransferMode == kDma ? 1 : 0);
    return CCfgPage::OnKillActive();
}

// The status is the first refusal: a locked protocol register, else that of level 7 (0).
int CCfgAdvMisc::RevertPageToFactory() {
    FirstRefusal status;
    const CfgRecord* factory = m_pFactory.get();
    LoadButtons(factory);
    status.Note(CfgSetProtocolReg(m_pRecord, m_wProtocolReg));
    CfgSetDmaTransfer(m_pRecord, m_nTransferMode == kDma ? 1 : 0);
    for (int level = 0; level < kLevels; ++level) {
        std::uint8_t address = 0;
        CfgGetIntHandlerLa(factory, level, &address);
        status.Note(CfgSetIntHandlerLa(m_pRecord, level, address));
    }
    return status.status();
}

void CCfgAdvMisc::AfterRevertToFactory() {
    m_nIntLevel = kNoLevel;
    m_strHandlerLa.clear();
    UpdateData(false);
}
