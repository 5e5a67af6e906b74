// "Tessel : Restore Factory Settings": asks whether a revert restores the whole record or only
// the fields of the current page.
#pragma once

#include "framework/dialog.h"

#include <cstdint>

class CCfgRestoreDlg : public fw::Dialog {
    Q_OBJECT
public:
    // Control identifiers of the template.
    static constexpr int kIdRestoreAll = 1011;
    static constexpr int kIdRestorePage = 1012;

    // Values of m_nChoice.
    static constexpr int kRestoreAll = 0;
    static constexpr int kRestoreCurrentPage = 1;

    CCfgRestoreDlg();
    ~CCfgRestoreDlg() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    // Every run starts on "Restore ALL Settings ", whatever was chosen the time before.
    bool OnInitDialog() override;

    // The radio group: kRestoreAll or kRestoreCurrentPage once the dialog ended with OK.
    std::int32_t m_nChoice = -1;

protected:
    void CreateControls(QWidget* host) override;
};
