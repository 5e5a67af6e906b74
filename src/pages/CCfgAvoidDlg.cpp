/*
 * Ties the check boxes to m_bAvoid by address and locks the one in use. Set m_nCurrentAddr before
 * the dialog initializes, as it is read only then.
 */
#include "pages/CCfgAvoidDlg.h"

#include "framework/data_exchange.h"
#include "ui_CCfgAvoidDlg.h"

#include <QCheckBox>
#include <QDialog>

#include <cstddef>

CCfgAvoidDlg::CCfgAvoidDlg() = default;

CCfgAvoidDlg::~CCfgAvoidDlg() = default;

// The framework builds a dialog's template into its QDialog.
void CCfgAvoidDlg::CreateControls(QWidget* host) {
    if (auto* dialog = qobject_cast<QDialog*>(host)) {
        Ui::CCfgAvoidDlg().setupUi(dialog);
    }
}

void CCfgAvoidDlg::DoDataExchange(fw::DataExchange& dx) {
    // Identifiers are not consecutive (address 8 is 1084, address 9 is 1075), so they come from
    // the table.
    for (std::size_t n = 0; n < kBoxIds.size(); ++n) {
        dx.Control(kBoxIds[n], m_boxes[n]);
        dx.Check(kBoxIds[n], m_bAvoid[n]);
    }
}

bool CCfgAvoidDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    // An address outside 0 to 31 disables no box.
    if (m_nCurrentAddr >= 0 && m_nCurrentAddr < kAddressCount) {
        if (QCheckBox* box = m_boxes[static_cast<std::size_t>(m_nCurrentAddr)]) {
            box->setEnabled(false);
        }
    }
    return true;
}
