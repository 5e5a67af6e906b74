// In the handlers: to read is to read all controls into the members, to show is to write all
// members to the controls; the value of a hex text is HexToValue of it.
#include "pages/CCfgpSOS.h"

#include "config/cfg_accessors.h"
#include "controls/hex_edit.h"
#include "framework/data_exchange.h"
#include "hextext/hex_text.h"
#include "session/session.h"
#include "ui_CCfgpSOS.h"

#include <cstddef>
#include <iterator>

namespace {

// The fields by their place in CCfgpSOS::kFields, in the order in which leaving the page stores
// them; the static_assert after the table keeps the two in step.
enum FieldIndex { kMsgBuffers, kExchanges, kProcesses, kProbeParser, kRegion1Size, kFieldCount };

} // namespace

// In the order in which leaving the page stores them; the 16-bit counts compare and store
// their low 16 bits.
constexpr CCfgpSOS::Field CCfgpSOS::kFields[] = {
    {kMsgBuffers, &CCfgpSOS::m_strMsgBuffers, nullptr, true, &pagefield::Set16<CfgSetMaxMsgBuffers>,
     &pagefield::Load<&CCfgpSOS::m_wMsgBuffers, CfgGetMaxMsgBuffers>},
    {kExchanges, &CCfgpSOS::m_strExchanges, nullptr, true, &pagefield::Set16<CfgSetMaxExchanges>,
     &pagefield::Load<&CCfgpSOS::m_wExchanges, CfgGetMaxExchanges>},
    {kProcesses, &CCfgpSOS::m_strProcesses, nullptr, true, &pagefield::Set16<CfgSetMaxProcesses>,
     &pagefield::Load<&CCfgpSOS::m_wProcesses, CfgGetMaxProcesses>},
    {kProbeParser, &CCfgpSOS::m_strProbeParser, nullptr, false, &CfgSetProbeParserAddr,
     &pagefield::Load<&CCfgpSOS::m_dwProbeParser, CfgGetProbeParserAddr>},
    {kRegion1Size, &CCfgpSOS::m_strRegion1Size, nullptr, false, &CfgSetRegion1Size,
     &pagefield::Load<&CCfgpSOS::m_dwRegion1Size, CfgGetRegion1Size>},
};

CCfgpSOS::CCfgpSOS() : CCfgPage(kTemplateId, g_pScratchCfg) {
    static_assert(std::size(kFields) == kFieldCount && IndexedInOrder(kFields),
                  "kFields must hold each field at its FieldIndex");
    static constexpr MessageMapEntry<CCfgpSOS> kMessageMap[] = {
        {kIdRevert, fw::ControlEvent::Click, &CCfgpSOS::OnRevertToFactory},
        {kIdMsgBuffers, fw::ControlEvent::Leave, &CCfgpSOS::OnKillfocusMsgBuffers},
        {kIdExchanges, fw::ControlEvent::Leave, &CCfgpSOS::OnKillfocusExchanges},
        {kIdProcesses, fw::ControlEvent::Leave, &CCfgpSOS::OnKillfocusProcesses},
        {kIdProbeParser, fw::ControlEvent::Leave, &CCfgpSOS::OnKillfocusProbeParser},
        {kIdRegion1Size, fw::ControlEvent::Leave, &CCfgpSOS::OnKillfocusRegion1Size},
    };
    MapMessages(this, kMessageMap);
}

CCfgpSOS::~CCfgpSOS() = default;

void CCfgpSOS::CreateControls(QWidget* host) {
    Ui::CCfgpSOS().setupUi(host);
}

void CCfgpSOS::DoDataExchange(fw::DataExchange& dx) {
    dx.Control(kIdRegion1Size, m_editRegion1Size);
    dx.Control(kIdProbeParser, m_editProbeParser);
    dx.Control(kIdProcesses, m_editProcesses);
    dx.Control(kIdExchanges, m_editExchanges);
    dx.Control(kIdMsgBuffers, m_editMsgBuffers);
    dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
    dx.Check(kIdLocalCmdSet, m_bLocalCmdSetDisabled);
    dx.Text(kIdMsgBuffers, m_strMsgBuffers, 4);
    dx.Text(kIdExchanges, m_strExchanges, 4);
    dx.Text(kIdProcesses, m_strProcesses, 4);
    dx.Text(kIdProbeParser, m_strProbeParser, 8);
    dx.Text(kIdRegion1Size, m_strRegion1Size, 8);
}

void CCfgpSOS::LoadPage() {
    for (const FieldIndex i : {kRegion1Size, kProcesses, kExchanges, kMsgBuffers, kProbeParser}) {
        pagefield::Load(*this, kFields[i], m_pRecord);
    }
    m_bLocalCmdSetDisabled = CfgGetLocalCmdSetDisabled(m_pRecord);
}

bool CCfgpSOS::OnInitDialog() {
    LoadPage();
    return CCfgPage::OnInitDialog();
}

void CCfgpSOS::RefreshFromRecord() {
    LoadPage();
    m_nReturnValue = CFG_OK;
    UpdateData(false);
}

void CCfgpSOS::OnKillfocusMsgBuffers() {
    LeaveField(*this, kFields[kMsgBuffers]);
}

void CCfgpSOS::OnKillfocusExchanges() {
    LeaveField(*this, kFields[kExchanges]);
}

void CCfgpSOS::OnKillfocusProcesses() {
    LeaveField(*this, kFields[kProcesses]);
}

void CCfgpSOS::OnKillfocusProbeParser() {
    LeaveField(*this, kFields[kProbeParser]);
}

void CCfgpSOS::OnKillfocusRegion1Size() {
    LeaveField(*this, kFields[kRegion1Size]);
}

// OK and Apply of the Advanced sheet store the check box.
void CCfgpSOS::OnOK() {
    UpdateData(true);
    CfgSetLocalCmdSetDisabled(m_pRecord, m_bLocalCmdSetDisabled);
    CCfgPage::OnOK();
}

// Leaving the page stores the fields still pending, and the check box too, so that a toggle
// survives a switch to another tab and back.
bool CCfgpSOS::OnKillActive() {
    const auto old = pagefield::AllTyped(*this, kFields);
    UpdateData(true);
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        StoreIfChanged(*this, kFields[i], old[i]);
    }
    CfgSetLocalCmdSetDisabled(m_pRecord, m_bLocalCmdSetDisabled);
    return CCfgPage::OnKillActive();
}

int CCfgpSOS::RevertPageToFactory() {
    FirstRefusal status;
    for (const FieldIndex i : {kRegion1Size, kProcesses, kExchanges, kMsgBuffers, kProbeParser}) {
        status.Note(RevertField(*this, kFields[i]));
    }
    m_bLocalCmdSetDisabled = CfgGetLocalCmdSetDisabled(m_pFactory.get());
    CfgSetLocalCmdSetDisabled(m_pRecord, m_bLocalCmdSetDisabled);
    return status.status();
}
