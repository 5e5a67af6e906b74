/*
 * Lends two caller-owned pages to the shared g_sheetGeneral for one modal run.
 */
#include "pages/general_sheet.h"

#include "session/session.h"

#include <QString>

int CfgRunGeneralSheet(CCfgGPIB& gpib, CCfgVXI& vxi, const std::function<void()>& beforeShow) {
    g_sheetGeneral.SetTitle(QStringLiteral("Tessel : General Configuration"));
    g_sheetGeneral.AddPage(&gpib);
    g_sheetGeneral.AddPage(&vxi);
    // The destructor also runs when beforeShow throws, so the sheet, which outlives this call,
    // does not keep the caller's pages.
    struct RemovePages {
        CCfgGPIB& gpib;
        CCfgVXI& vxi;
        ~RemovePages() {
            g_sheetGeneral.RemovePage(&gpib);
            g_sheetGeneral.RemovePage(&vxi);
        }
    } removePages{gpib, vxi};
    if (beforeShow) {
        beforeShow();
    }
    return g_sheetGeneral.DoModal();
}
