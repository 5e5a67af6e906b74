// What the page tests share: a controller opened through the link as a session opens it, the
// General and the Advanced sheet run modally as the module runs them, and the hands of a person
// at the screen (clicks, typing, focus moves, the answers to modal dialogs).
#pragma once

#include "fake_controller.h"

#include "config/cfg_record.h"
#include "link/session_state.h"
#include "pages/CCfgGPIB.h"
#include "pages/CCfgVXI.h"
#include "session/session.h"
#include "support/modal_driver.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QDialog;
class QLineEdit;
class QWidget;

namespace fw {
class ControlHost;
class PropertySheet;
} // namespace fw

// The factory configuration of this build.
CfgRecord FactoryRecord();

// Hands at the screen.
namespace hands {

QWidget* Control(const fw::ControlHost& host, int id);
QLineEdit* Edit(const fw::ControlHost& host, int id);
QAbstractButton* Button(const fw::ControlHost& host, int id);

// A mouse click where a person would aim: the middle of a push button, the indicator of a
// check box or radio button.
void Click(QWidget* widget);
// Clicks into the edit, selects its text and types over it (leaves the focus there).
void TypeInto(QLineEdit* edit, const QString& text);
// Moves the focus on with the Tab key.
void PressTab(QWidget* focused);
void PressKey(QWidget* focused, int key);
// Makes the window active again, as a person's click on it would, and waits for it.
bool Activate(QWidget* window);
// The text of the window's line edit.
QString Text(const fw::ControlHost& host, int id);
bool Checked(const fw::ControlHost& host, int id);
bool Enabled(const fw::ControlHost& host, int id);
// The button with this identifier in a window of its own (a dialog, the sheet).
QAbstractButton* WindowButton(QWidget* window, int id);

} // namespace hands

class PageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the controller holding stored as a configuration session does: working and
    // reference records from its image, an empty scratch record.
    void Open(const CfgRecord& stored);

    // Runs the General sheet with a GPIB and a VXI page bound to the working record; body runs
    // once the sheet is active. A sheet still open when body returns is cancelled.
    int RunGeneralSheet(const std::function<void()>& body);
    // show runs the sheet modally; body runs once the sheet is active. A sheet still open when
    // body returns is cancelled by the modal driver.
    void DriveSheet(const fw::PropertySheet& sheet, const std::function<void()>& show,
                    const std::function<void()>& body);

    // While the General sheet runs.
    QDialog* Sheet() const;
    void ClickOk();
    void ClickApply();
    void ClickCancel();
    bool ApplyEnabled() const;
    // A click on a tab of the General sheet, or of the given sheet window.
    void ClickTab(int index, QWidget* sheet = nullptr);
    QString TabText(int index) const;
    bool SheetOpen() const;
    bool ActivateSheet();

    // Chooses in the Restore Factory Settings dialog that the click on revert opens (the
    // identifier of a radio button, or IDCANCEL), then activates the sheet again.
    void RevertWith(fw::ControlHost& page, int revertId, int choiceId);

    CfgRecord& Working() const { return *g_pWorkingCfg; }
    CfgRecord& Scratch() const { return *g_pScratchCfg; }

    // The Advanced sheet, built and run by the session's CfgShowAdvancedSheet as the
    // "Advanced" button has it built; each way in runs body once the sheet is active, cancels
    // a sheet still open when body returns and tells whether the sheet closed with OK.
    //
    // Its five pages from CfgMakeAdvancedPages(), with no General sheet below it.
    bool RunAdvancedSheet(const std::function<void()>& body);
    // The pages given, in tab order (each bound to g_pScratchCfg); from inside a General sheet
    // run, that sheet is made active again afterwards.
    bool RunAdvancedSheet(const std::vector<std::unique_ptr<fw::PropertyPage>>& pages,
                          const std::function<void()>& body);
    // A click on the "Advanced" button of page, a page of the running General sheet; that sheet
    // is made active again afterwards.
    bool ClickAdvanced(const CCfgPage& page, const std::function<void()>& body);
    // Runs the General sheet and clicks "Advanced" on its GPIB page.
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

    // While the Advanced sheet runs.
    QDialog* AdvancedSheet() const;
    template <typename Page> Page& AdvancedPage(int index) const {
        auto* page = dynamic_cast<Page*>(g_sheetAdvanced.GetPage(index));
        EXPECT_NE(page, nullptr) << "no such page at " << index;
        return *page;
    }
    // The tab index of the page of class P, -1 when there is none.
    template <typename P> static int IndexOf() {
        for (int i = 0; i < g_sheetAdvanced.GetPageCount(); ++i) {
            if (qobject_cast<P*>(g_sheetAdvanced.GetPage(i)) != nullptr) {
                return i;
            }
        }
        return -1;
    }
    // A click on a button of the Advanced sheet (IDOK, ID_APPLY_NOW, IDCANCEL).
    void ClickAdvancedButton(int id);
    void ClickAdvancedOk() { ClickAdvancedButton(fw::IDOK); }
    void ClickAdvancedCancel() { ClickAdvancedButton(fw::IDCANCEL); }
    // A click on the tab of another page than the current one, and back again.
    void SwitchAwayAndBack();

    FakeController controller_;
    std::unique_ptr<CCfgGPIB> gpib_;
    std::unique_ptr<CCfgVXI> vxi_;
    testsupport::ModalDriver modal_;
    std::vector<QString> messages_;
    int beeps_ = 0;
};

inline constexpr const char* kWarningText =
    "Warning: VISA does not support Multiple Primary Addressing";
