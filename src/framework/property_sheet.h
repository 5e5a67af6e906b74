// A modal property sheet: a tab bar and a stack of page windows that the sheet drives, so that
// every way of switching pages (a click on a tab, Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn,
// Ctrl+PgUp, Left and Right with any modifiers on the focused tab bar, the mouse wheel over it,
// a tab's mnemonic, an accessibility action, anything else that moves the tab bar) runs the
// same steps: the focus leaves the edit (its leave handler runs; a failed read keeps the user
// there), the current page's OnKillActive may refuse, then the switch and the new page's
// OnSetActive. A refused switch leaves the tab bar on the current page.
// OK, Cancel and Apply buttons. A plain object: its window exists only while DoModal runs, so
// it can be a static object of the module.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QVBoxLayout;

#include <memory>
#include <vector>

#include "framework/windows_names.h"

namespace fw {

class PropertyPage;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// Control identifier of the sheet's Apply button (OK and Cancel carry IDOK and IDCANCEL).
inline constexpr int ID_APPLY_NOW = 0x3021;

class PropertySheet {
public:
    PropertySheet();
    ~PropertySheet();
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    // The window caption, exactly as given.
    void SetTitle(const QString& caption);
    QString title() const { return title_; }

    void AddPage(PropertyPage* page);
    void RemovePage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return active_; }

    // Shows the sheet modally, owned by the active window; returns IDOK or IDCANCEL. The first
    // page's window is created (OnInitDialog, then OnSetActive) before the sheet appears; the
    // other pages' windows the first time they are shown. OK: the current page's
    // OnKillActive, then OnApply of every page whose window exists, in page order, then the
    // sheet closes; a false result of either keeps it open (and stops the applies). Apply: the
    // same without closing; it is enabled while a page is marked modified and disabled after a
    // successful apply, which clears the marks. Cancel, Escape and the close button close with
    // IDCANCEL without OnKillActive or OnApply. Page windows are destroyed when it returns;
    // the pages stay in the sheet.
    int DoModal();

    // Called by PropertyPage::SetModified.
    void PageModified();

    // The sheet's window while DoModal runs, else nullptr (for tests).
    QDialog* window() const { return dialog_; }

private:
    class Impl;
    // Switches to index through the leave, OnKillActive, OnSetActive steps. keyboard: the
    // focus then goes to the new page's first control.
    void SwitchTo(int index, bool keyboard);
    void ShowPage(int index);
    bool KillActive();
    bool ApplyPages();
    void OnOK();
    void OnApplyNow();
    void Close(int result);
    // The steps of DoModal.
    void BuildPageArea(QDialog& dialog, QVBoxLayout& layout);
    void BuildButtons(QDialog& dialog, QVBoxLayout& layout);
    void AddSwitchShortcuts(QDialog& dialog);
    void ShowFirstPage();
    void DestroyPageWindows();

    QString title_;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    QPointer<QDialog> dialog_;
    std::unique_ptr<Impl> impl_; // while DoModal runs
};

} // namespace fw
