// In the handlers: to read the page is to read all controls into the members, to show it is to
// write all members to the controls.
#include "pages/CCfgServantArea.h"

#include "config/cfg_accessors.h"
#include "controls/hex_edit.h"
#include "framework/data_exchange.h"
#include "session/session.h"
#include "ui_CCfgServantArea.h"

#include <cstddef>
#include <iterator>

const CCfgServantArea::NumberField CCfgServantArea::kServantArea{
    &CCfgServantArea::m_nServantArea, &CfgSetServantArea, &CfgGetServantArea};
const CCfgServantArea::NumberField CCfgServantArea::kDcStartLa{&CCfgServantArea::m_nDcStartLa,
                                                               &CfgSetDcStartLa, &CfgGetDcStartLa};

CCfgServantArea::CCfgServantArea() : CCfgPage(kTemplateId, g_pScratchCfg) {
    static constexpr MessageMapEntry<CCfgServantArea> kMessageMap[] = {
        {kIdRevert, fw::ControlEvent::Click, &CCfgServantArea::OnRevertToFactory},
        {kIdServantArea, fw::ControlEvent::Leave, &CCfgServantArea::OnKillfocusServantArea},
        {kIdDcStartLa, fw::ControlEvent::Leave, &CCfgServantArea::OnKillfocusDcStartLa},
    };
    MapMessages(this, kMessageMap);
}

CCfgServantArea::~CCfgServantArea() = default;

// The controls are found by their identifiers, so the generated class is needed only to build
// them.
void CCfgServantArea::CreateControls(QWidget* host) {
    Ui::CCfgServantArea().setupUi(host);
}

void CCfgServantArea::DoDataExchange(fw::DataExchange& dx) {
    dx.Control(kIdDcStartLa, m_editStartLa);
    dx.Control(kIdServantArea, m_editServantArea);
    dx.Check(kIdDcBeginNormalOp, m_bDcBeginNormalOp);
    dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
    dx.Decimal(kIdServantArea, m_nServantArea);
    dx.Decimal(kIdDcStartLa, m_nDcStartLa);
}

void CCfgServantArea::Load(const NumberField& field, const CfgRecord* record) {
    std::uint8_t value = 0;
    field.get(record, &value);
    this->*field.member = value;
}

void CCfgServantArea::LoadPage() {
    Load(kServantArea, m_pRecord);
    Load(kDcStartLa, m_pRecord);
    m_bDcBeginNormalOp = CfgGetDcBeginNormalOp(m_pRecord);
}

bool CCfgServantArea::OnInitDialog() {
    LoadPage();
    CCfgPage::OnInitDialog();
    return true;
}

void CCfgServantArea::RefreshFromRecord() {
    LoadPage();
    UpdateData(false);
}

// Leaving a number field: a changed number goes to the record; the field then shows what the
// record holds (300 becomes 44).
void CCfgServantArea::CommitOnLeave(const NumberField& field) {
    const std::uint32_t previous = this->*field.member;
    UpdateData(true);
    if (this->*field.member == previous) {
        return;
    }
    m_nReturnValue = field.set(m_pRecord, Low8(this->*field.member));
    Load(field, m_pRecord);
    UpdateData(false);
}

void CCfgServantArea::OnKillfocusServantArea() {
    CommitOnLeave(kServantArea);
}

void CCfgServantArea::OnKillfocusDcStartLa() {
    CommitOnLeave(kDcStartLa);
}

// Leaving the page: the numbers still pending, and the check box every time.
bool CCfgServantArea::OnKillActive() {
    const NumberField* const fields[] = {&kServantArea, &kDcStartLa};
    const std::uint32_t previous[] = {m_nServantArea, m_nDcStartLa};
    UpdateData(true);
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const std::uint32_t value = this->*fields[i]->member;
        if (value != previous[i]) {
            m_nReturnValue = fields[i]->set(m_pRecord, Low8(value));
        }
    }
    CfgSetDcBeginNormalOp(m_pRecord, m_bDcBeginNormalOp);
    return CCfgPage::OnKillActive();
}

int CCfgServantArea::RevertPageToFactory() {
    FirstRefusal status;
    const CfgRecord* factory = m_pFactory.get();
    for (const NumberField* field : {&kServantArea, &kDcStartLa}) {
        Load(*field, factory);
        status.Note(field->set(m_pRecord, Low8(this->*field->member)));
    }
    m_bDcBeginNormalOp = CfgGetDcBeginNormalOp(factory);
    CfgSetDcBeginNormalOp(m_pRecord, m_bDcBeginNormalOp);
    return status.status();
}
