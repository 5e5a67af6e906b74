/*
 * Builds the dialog's controls and ties its radio group to one member, which is reset at each
 * initialization.
 */
#include "pages/CCfgRestoreDlg.h"

#include "framework/data_exchange.h"
#include "ui_CCfgRestoreDlg.h"

#include <QDialog>

CCfgRestoreDlg::CCfgRestoreDlg() = default;

CCfgRestoreDlg::~CCfgRestoreDlg() = default;

// The framework builds a dialog's template into its QDialog.
void CCfgRestoreDlg::CreateControls(QWidget* host) {
    if (auto* dialog = qobject_cast<QDialog*>(host)) {
        Ui::CCfgRestoreDlg().setupUi(dialog);
    }
}

void CCfgRestoreDlg::DoDataExchange(fw::DataExchange& dx) {
    // Named by its first button, the group yields an index: kIdRestorePage gives 1,
    // kRestoreCurrentPage.
    dx.Radio(kIdRestoreAll, m_nChoice);
}

bool CCfgRestoreDlg::OnInitDialog() {
    m_nChoice = kRestoreAll;
    return fw::Dialog::OnInitDialog();
}
