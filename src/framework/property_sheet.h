// A modal property sheet: a tab bar and a stack of page windows that the sheet drives, so that
// every way of switching pages runs the same leave, OnKillActive, OnSetActive steps; OK, Cancel
// and Apply buttons. A plain object: its window exists only while DoModal runs, so it can be a
// static object of the module.
#pragma once

#include <QPointer>
#include <QString>

#include <vector>

class QDialog;

namespace fw {

class PropertyPage;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class PropertySheet {
public:
    PropertySheet();
    ~PropertySheet();
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    void SetTitle(const QString& caption);
    QString title() const { return title_; }

    void AddPage(PropertyPage* page);
    void RemovePage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return active_; }

    // Shows the sheet modally, owned by the active window; returns IDOK or IDCANCEL. Page
    // windows are destroyed when it returns; the pages stay in the sheet.
    int DoModal();

    // Called by PropertyPage::SetModified.
    void PageModified();

    // The sheet's window while DoModal runs, else nullptr (for tests).
    QDialog* window() const { return dialog_; }

private:
    class Impl;
    QString title_;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    QPointer<QDialog> dialog_;
    Impl* impl_ = nullptr;
};

} // namespace fw
