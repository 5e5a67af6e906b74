#include "pages/CCfgEnable.h"

#include "config/cfg_accessors.h"
#include "framework/data_exchange.h"
#include "session/session.h"
#include "ui_CCfgEnable.h"

// FAILED device reset bit, SYSFAIL monitoring, push button asserting SYSRESET*, push button
// asserting local reset, SYSRESET* asserting local reset.
const CCfgEnable::Feature CCfgEnable::kFeatures[5] = {
    {&CCfgEnable::m_bFailedResetBit, &CfgGetFailedResetBit, &CfgSetFailedResetBit},
    {&CCfgEnable::m_bSysfailMonitor, &CfgGetSysfailMonitor, &CfgSetSysfailMonitor},
    {&CCfgEnable::m_bButtonSysreset, &CfgGetButtonSysreset, &CfgSetButtonSysreset},
    {&CCfgEnable::m_bButtonLocalReset, &CfgGetButtonLocalReset, &CfgSetButtonLocalReset},
    {&CCfgEnable::m_bSysresetLocalReset, &CfgGetSysresetLocalReset, &CfgSetSysresetLocalReset},
};

CCfgEnable::CCfgEnable() : CCfgPage(kTemplateId, g_pScratchCfg) {
    static constexpr MessageMapEntry<CCfgEnable> kMessageMap[] = {
        {kIdRevert, fw::ControlEvent::Click, &CCfgEnable::OnRevertToFactory},
    };
    MapMessages(this, kMessageMap);
}

CCfgEnable::~CCfgEnable() = default;

// The controls are found by their identifiers, so the generated class is needed only to build
// them.
void CCfgEnable::CreateControls(QWidget* host) {
    Ui::CCfgEnable().setupUi(host);
}

void CCfgEnable::DoDataExchange(fw::DataExchange& dx) {
    dx.Check(kIdFailedResetBit, m_bFailedResetBit);
    dx.Check(kIdSysresetLocalReset, m_bSysresetLocalReset);
    dx.Check(kIdButtonLocalReset, m_bButtonLocalReset);
    dx.Check(kIdButtonSysreset, m_bButtonSysreset);
    dx.Check(kIdSysfailMonitor, m_bSysfailMonitor);
    dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
}

void CCfgEnable::Load(const CfgRecord* record) {
    for (const Feature& feature : kFeatures) {
        this->*feature.member = feature.get(record);
    }
}

// The setters refuse no value of the page; their statuses are not kept.
void CCfgEnable::Store() {
    for (const Feature& feature : kFeatures) {
        feature.set(m_pRecord, this->*feature.member);
    }
}

bool CCfgEnable::OnInitDialog() {
    Load(m_pRecord);
    CCfgPage::OnInitDialog();
    return true;
}

void CCfgEnable::RefreshFromRecord() {
    Load(m_pRecord);
    m_nReturnValue = CFG_OK;
    UpdateData(false);
}

// The only place, apart from the revert, where the page writes the record.
bool CCfgEnable::OnKillActive() {
    UpdateData(true);
    Store();
    return CCfgPage::OnKillActive();
}

int CCfgEnable::RevertPageToFactory() {
    Load(m_pFactory.get());
    Store();
    return CFG_OK;
}
