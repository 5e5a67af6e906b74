// A modal dialog built from a .ui template. Button 1 is OK (OnOK: read the controls, close
// with IDOK when the read succeeds), button 2 is Cancel (close with IDCANCEL, nothing read);
// Escape and the window's close button are Cancel too.
#pragma once

#include "control_host.h"

namespace fw {

class Dialog : public ControlHost {
    Q_OBJECT
public:
    Dialog() = default;

    // Shows the dialog modally, owned by the active window; returns IDOK or IDCANCEL. The
    // window is created anew for each run and destroyed afterwards; the object and its
    // members persist. CreateControls receives the QDialog itself.
    int DoModal();

    // Base: writes the members to the controls and returns true.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    // The dialog window while DoModal runs, else nullptr (for tests).
    QWidget* dialogWindow() const { return window(); }
};

} // namespace fw
