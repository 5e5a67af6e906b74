#include "pages/cfg_page.h"

#include "config/cfg_factory.h"
#include "session/session.h"

CCfgPage::CCfgPage(int templateId, CfgRecord* record)
    : fw::PropertyPage(templateId), m_pRecord(record), m_pFactory(std::make_unique<CfgRecord>()) {}

CCfgPage::~CCfgPage() = default;

bool CCfgPage::OnSetActive() {
    if (!m_bShown) {
        m_bShown = true;
    } else {
        RefreshFromRecord();
    }
    return fw::PropertyPage::OnSetActive();
}

void CCfgPage::OnRevertToFactory() {
    if (m_dlgRestore.DoModal() != fw::IDOK) {
        return;
    }
    if (m_dlgRestore.m_nChoice == CCfgRestoreDlg::kRestoreAll) {
        CfgRestoreAllPages();
        return;
    }
    CfgLoadFactoryDefaults(m_pFactory.get());
    const int status = RevertPageToFactory();
    // The page shows what the record holds, never a factory value that a setter refused, and
    // the status says whether one was refused.
    RefreshFromRecord();
    m_nReturnValue = status;
    UpdateData(false);
    AfterRevertToFactory();
}

void CCfgPage::OnAdvanced() {
    CfgRunAdvancedSheet();
}
