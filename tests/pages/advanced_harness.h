// What the Advanced page tests share: the General sheet run as in the other page tests, its
// "Advanced" button clicked, and the Advanced sheet with its pages driven from inside its own
// modal loop.
#pragma once

#include "page_harness.h"

#include "framework/property_sheet.h"
#include "session/session.h"

#include <functional>

class AdvancedPageTest : public PageTest {
protected:
    // Runs the General sheet, clicks "Advanced" on the GPIB page and runs body once the
    // Advanced sheet is active; an Advanced sheet still open when body returns is cancelled.
    // Returns whether the Advanced sheet closed with OK (through its OK button or Enter).
    bool RunFromGeneralSheet(const std::function<void()>& body);
    // The same, with the page of class P shown first (a click on its tab).
    template <typename P> bool RunOnPage(const std::function<void(P&)>& body) {
        return RunFromGeneralSheet([&] {
            const int index = IndexOf<P>();
            ASSERT_GE(index, 0) << "no such page on the Advanced sheet";
            if (index != g_sheetAdvanced.GetActiveIndex()) {
                ClickTab(index, AdvancedSheet());
            }
            ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), index);
            body(*static_cast<P*>(g_sheetAdvanced.GetPage(index)));
        });
    }
    // The tab index of the page of class P while the Advanced sheet runs, -1 when there is
    // none.
    template <typename P> static int IndexOf() {
        for (int i = 0; i < g_sheetAdvanced.GetPageCount(); ++i) {
            if (qobject_cast<P*>(g_sheetAdvanced.GetPage(i)) != nullptr) {
                return i;
            }
        }
        return -1;
    }
    // A click on the tab of another page than the current one, and back again.
    void SwitchAwayAndBack();
    void ClickAdvancedOk() { ClickAdvancedButton(fw::IDOK); }
    void ClickAdvancedCancel() { ClickAdvancedButton(fw::IDCANCEL); }
};
