/*
 * Opens the Advanced sheet from within the running General sheet, hands control to a test body
 * there and reports how the sheet closed.
 */
#include "advanced_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

bool AdvancedPageTest::RunFromGeneralSheet(const std::function<void()>& body) {
    bool ran = false;
    bool accepted = false;
    RunGeneralSheet([&] {
        // The driver runs the step from the event loop, so the body may wait for the dialogs
        // it opens.
        modal_.Then([&](QWidget* advanced) {
            ran = true;
            // Returning here skips body and leaves accepted false, while ran is already true.
            if (advanced != AdvancedSheet()) {
                ADD_FAILURE() << "another window came up instead of the Advanced sheet";
                return;
            }
            // Connected before body runs, since body may itself close the sheet and the result
            // would be missed.
            QObject::connect(AdvancedSheet(), &QDialog::finished,
                             [&accepted](int result) { accepted = result == fw::IDOK; });
            body();
        });
        hands::Click(hands::Button(*gpib_, CCfgPage::kIdAdvanced));
        ActivateSheet();
    });
    EXPECT_TRUE(ran);
    return accepted;
}

void AdvancedPageTest::SwitchAwayAndBack() {
    const int here = g_sheetAdvanced.GetActiveIndex();
    // From tab 0 this picks 1, from tab 3 it picks 0.
    const int other = here == 0 ? 1 : 0;
    ClickTab(other, AdvancedSheet());
    ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), other);
    ClickTab(here, AdvancedSheet());
    ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), here);
}
