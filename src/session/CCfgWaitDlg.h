// The modeless progress dialog shown while the controller is busy.
#pragma once

#include <memory>

class QDialog;

// "Updating configuration. Please wait ..." with its animation, captioned with the
// application name. Construct, Create(), do the work, DestroyWindow(). While it is up the
// module's other windows are disabled, so input made during a wait does not act afterwards.
class CCfgWaitDlg {
public:
    CCfgWaitDlg();
    ~CCfgWaitDlg();
    CCfgWaitDlg(const CCfgWaitDlg&) = delete;
    CCfgWaitDlg& operator=(const CCfgWaitDlg&) = delete;

    void Create();
    void DestroyWindow();
    QDialog* window() const;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};
