// In the handlers: to read is to read all controls into the members, to show is to write all
// members to the controls; the value of a hex text is HexToValue of it.
#include "pages/CCfgpSOS.h"

#include "config/cfg_accessors.h"
#include "controls/hex_edit.h"
#include "framework/data_exchange.h"
#include "hextext/hex_text.h"
#include "session/session.h"
#include "ui_CCfgpSOS.h"

#include <iterator>

namespace {

// The fields by their place in CCfgpSOS::kFields, in the order in which leaving the page stores
// them; the static_assert after the table keeps the two in step.
enum FieldIndex { kMsgBuffers, kExchanges, kProcesses, kProbeParser, kRegion1Size, kFieldCount };

} // namespace

// One hex field of the page: its place in the table, its text member, whether it is a 16-bit
// count, and how its value goes to the record and comes back into the page's number member.
struct CCfgpSOS::Field {
    FieldIndex index;
    std::string CCfgpSOS::*text;
    bool sixteenBits;
    int (*set)(CfgRecord* record, std::uint32_t value);
    // Reads the field from record into the page's number member; returns the value.
    std::uint32_t (*load)(CCfgpSOS& page, const CfgRecord* record);
};

namespace {

template <typename T, int (*Get)(const CfgRecord*, T*), T CCfgpSOS::*Number>
std::uint32_t Load(CCfgpSOS& page, const CfgRecord* record) {
    T value = 0;
    Get(record, &value);
    page.*Number = value;
    return value;
}

template <int (*Set)(CfgRecord*, std::uint16_t)> int Set16(CfgRecord* record, std::uint32_t v) {
    return Set(record, static_cast<std::uint16_t>(v & 0xFFFFu));
}

} // namespace

// In the order in which leaving the page stores them.
constexpr CCfgpSOS::Field CCfgpSOS::kFields[] = {
    {kMsgBuffers, &CCfgpSOS::m_strMsgBuffers, true, &Set16<CfgSetMaxMsgBuffers>,
     &Load<std::uint16_t, CfgGetMaxMsgBuffers, &CCfgpSOS::m_wMsgBuffers>},
    {kExchanges, &CCfgpSOS::m_strExchanges, true, &Set16<CfgSetMaxExchanges>,
     &Load<std::uint16_t, CfgGetMaxExchanges, &CCfgpSOS::m_wExchanges>},
    {kProcesses, &CCfgpSOS::m_strProcesses, true, &Set16<CfgSetMaxProcesses>,
     &Load<std::uint16_t, CfgGetMaxProcesses, &CCfgpSOS::m_wProcesses>},
    {kProbeParser, &CCfgpSOS::m_strProbeParser, false, &CfgSetProbeParserAddr,
     &Load<std::uint32_t, CfgGetProbeParserAddr, &CCfgpSOS::m_dwProbeParser>},
    {kRegion1Size, &CCfgpSOS::m_strRegion1Size, false, &CfgSetRegion1Size,
     &Load<std::uint32_t, CfgGetRegion1Size, &CCfgpSOS::m_dwRegion1Size>},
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
        const Field& field = kFields[i];
        this->*field.text = ValueToHex(field.load(*this, m_pRecord));
    }
    m_bLocalCmdSetDisabled = CfgGetLocalCmdSetDisabled(m_pRecord);
}

std::uint32_t CCfgpSOS::Value(const Field& field) const {
    const std::uint32_t value = HexToValue(this->*field.text);
    return field.sixteenBits ? Low16(value) : value;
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

void CCfgpSOS::OnKillfocusField(const Field& field) {
    const std::uint32_t old = Value(field);
    UpdateData(true);
    const std::uint32_t typed = Value(field);
    if (typed == old) {
        return;
    }
    m_nReturnValue = field.set(m_pRecord, typed);
    this->*field.text = ValueToHex(field.load(*this, m_pRecord));
    UpdateData(false);
}

void CCfgpSOS::OnKillfocusMsgBuffers() {
    OnKillfocusField(kFields[kMsgBuffers]);
}

void CCfgpSOS::OnKillfocusExchanges() {
    OnKillfocusField(kFields[kExchanges]);
}

void CCfgpSOS::OnKillfocusProcesses() {
    OnKillfocusField(kFields[kProcesses]);
}

void CCfgpSOS::OnKillfocusProbeParser() {
    OnKillfocusField(kFields[kProbeParser]);
}

void CCfgpSOS::OnKillfocusRegion1Size() {
    OnKillfocusField(kFields[kRegion1Size]);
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
    std::uint32_t old[std::size(kFields)] = {};
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        old[i] = Value(kFields[i]);
    }
    UpdateData(true);
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const std::uint32_t typed = Value(kFields[i]);
        if (typed != old[i]) {
            m_nReturnValue = kFields[i].set(m_pRecord, typed);
        }
    }
    CfgSetLocalCmdSetDisabled(m_pRecord, m_bLocalCmdSetDisabled);
    return CCfgPage::OnKillActive();
}

int CCfgpSOS::RevertPageToFactory() {
    FirstRefusal status;
    for (const FieldIndex i : {kRegion1Size, kProcesses, kExchanges, kMsgBuffers, kProbeParser}) {
        const Field& field = kFields[i];
        const std::uint32_t value = field.load(*this, m_pFactory.get());
        this->*field.text = ValueToHex(value);
        status.Note(field.set(m_pRecord, value));
    }
    m_bLocalCmdSetDisabled = CfgGetLocalCmdSetDisabled(m_pFactory.get());
    CfgSetLocalCmdSetDisabled(m_pRecord, m_bLocalCmdSetDisabled);
    return status.status();
}
