/*
 * Drives the module's property sheets with synthetic mouse and key events, and gives the page
 * tests a fixture around a fake controller. The functions in hands find widgets by control
 * identifier and click or type into them; the fixture's methods build on these. A modal sheet
 * blocks the call that shows it, so DriveSheet queues the test's body with modal_ first and then
 * shows the sheet. Open has to come before a sheet runs, because the pages work on the records it
 * sets up. TearDown takes the observers and the link environment out again.
 */
#include "page_harness.h"

#include "config/cfg_factory.h"
#include "framework/control_host.h"
#include "framework/message_box.h"
#include "framework/property_sheet.h"
#include "framework/template_check.h"
#include "link/session_state.h"
#include "pages/advanced_pages.h"
#include "pages/general_sheet.h"
#include "session/session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>

CfgRecord FactoryRecord() {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    return record;
}

// --- hands ---------------------------------------------------------------------------------

namespace hands {

QWidget* Control(const fw::ControlHost& host, int id) {
    QWidget* w = host.GetDlgItem(id);
    // An EXPECT lets the function go on and return null, so callers have to cope with a null
    // widget after the failure is recorded.
    EXPECT_NE(w, nullptr) << "no control " << id;
    return w;
}

QLineEdit* Edit(const fw::ControlHost& host, int id) {
    auto* edit = qobject_cast<QLineEdit*>(Control(host, id));
    // A missing control is recorded twice, here and in Control, because qobject_cast passes null
    // through.
    EXPECT_NE(edit, nullptr) << "control " << id << " is not an edit";
    return edit;
}

QAbstractButton* Button(const fw::ControlHost& host, int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(host, id));
    EXPECT_NE(button, nullptr) << "control " << id << " is not a button";
    return button;
}

void Click(QWidget* widget) {
    if (widget == nullptr) {
        ADD_FAILURE() << "click on nothing";
        return;
    }
    // The middle suits a push button, but a check box or radio button may be stretched well past
    // its text, where a click does not toggle it. Those two are therefore hit on the indicator.
    QPoint where = widget->rect().center();
    QStyleOptionButton option;
    option.initFrom(widget);
    if (qobject_cast<QRadioButton*>(widget) != nullptr) {
        where = widget->style()
                    ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, widget)
                    .center();
    } else if (qobject_cast<QCheckBox*>(widget) != nullptr) {
        where =
            widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget).center();
    }
    // The events are delivered before this returns, so a click that opens a modal dialog comes
    // back only once that dialog has closed. RevertWith and ClickAdvanced build on that.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, where);
}

void TypeInto(QLineEdit* edit, const QString& text) {
    if (edit == nullptr) {
        ADD_FAILURE() << "typing into nothing";
        return;
    }
    Click(edit);
    EXPECT_TRUE(edit->hasFocus()) << "the click did not give the edit the focus";
    // Ctrl+A selects the old text so that the first typed character replaces it. With an empty
    // text no key follows, and the old content stays, selected.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void PressTab(QWidget* focused) {
    PressKey(focused, Qt::Key_Tab);
}

void PressKey(QWidget* focused, int key) {
    if (focused == nullptr) {
        ADD_FAILURE() << "key press on nothing";
        return;
    }
    QTest::keyClick(focused, static_cast<Qt::Key>(key));
}

bool Activate(QWidget* window) {
    if (window == nullptr) {
        return false;
    }
    // Wait for the application's own view: on the offscreen platform the window system may
    // report a window active before QApplication does.
    window->activateWindow();
    // Runs the event loop until the window is active, and gives false when the default timeout
    // passes first.
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

QString Text(const fw::ControlHost& host, int id) {
    QLineEdit* edit = Edit(host, id);
    // A missing edit reads as an empty string, but Edit has recorded a failure by then.
    return edit != nullptr ? edit->text() : QString();
}

bool Checked(const fw::ControlHost& host, int id) {
    QAbstractButton* button = Button(host, id);
    return button != nullptr && button->isChecked();
}

QAbstractButton* WindowButton(QWidget* window, int id) {
    if (window == nullptr) {
        return nullptr;
    }
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        bool ok = false;
        // The search also finds buttons in child dialogs, hence the window comparison. A button
        // without the property converts to 0 with ok false, so without the ok test a search for
        // identifier 0 would match it.
        if (b->window() == window && b->property(fw::kControlIdProperty).toInt(&ok) == id && ok) {
            return b;
        }
    }
    return nullptr;
}

bool Enabled(const fw::ControlHost& host, int id) {
    QWidget* w = Control(host, id);
    return w != nullptr && w->isEnabled();
}

} // namespace hands

// --- the fixture ---------------------------------------------------------------------------

void PageTest::SetUp() {
    // The module's application object names the application; the pages show it as caption.
    fw::SetApplicationName(QStringLiteral("QLN"));
    // This observer and the beep observer capture the fixture, so TearDown must remove them before
    // it is destroyed.
    fw::SetMessageObserver([this](const QString& text) {
        messages_.push_back(text);
        return true;
    });
    fw::SetBeepObserver([this] { ++beeps_; });
    // Every page and dialog a test opens names only controls of its template.
    fw::SetTemplateFaultObserver(
        [](const QString& fault) { ADD_FAILURE() << fault.toStdString(); });
    CfgSetLinkEnvironment(controller_.Environment());
}

void PageTest::TearDown() {
    // The pages go before the session whose working record they are bound to, and the session
    // closes while the controller's environment is still installed.
    gpib_.reset();
    vxi_.reset();
    CfgCloseSession();
    CfgSetLinkEnvironment(CfgLinkEnvironment{});
    fw::SetMessageObserver({});
    fw::SetBeepObserver({});
    fw::SetTemplateFaultObserver({});
    EXPECT_TRUE(modal_.done()) << "a dialog the test waited for did not open";
    EXPECT_TRUE(modal_.problems().isEmpty()) << modal_.problems().join(u'\n').toStdString();
}

void PageTest::Open(const CfgRecord& stored) {
    controller_.Store(stored);
    // A failed ASSERT leaves only Open; a test that must stop as well wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(CfgOpenInstrument("GPIB-VXI0::0::INSTR"), nullptr);
    ASSERT_TRUE(CfgCreateScratchRecord());
    // Drops what opening the session recorded, so a test sees only what its own steps cause.
    controller_.sent.clear();
    controller_.waits.clear();
}

int PageTest::RunGeneralSheet(const std::function<void()>& body) {
    // Each run gets new pages, which stay alive after the sheet closes until the next run or
    // TearDown.
    gpib_ = std::make_unique<CCfgGPIB>();
    vxi_ = std::make_unique<CCfgVXI>();
    int result = 0;
    DriveSheet(
        g_sheetGeneral, [&] { result = CfgRunGeneralSheet(*gpib_, *vxi_); }, body);
    return result;
}

void PageTest::DriveSheet(const fw::PropertySheet& sheet, const std::function<void()>& show,
                          const std::function<void()>& body) {
    bool ran = false;
    // Queued before show(), which returns only when the sheet has closed. The references captured
    // here stay valid because the action runs inside that call.
    modal_.Then([&](QWidget* window) {
        ran = true;
        EXPECT_EQ(window, sheet.window()) << "another window came up over the sheet";
        body();
    });
    show();
    EXPECT_TRUE(ran) << "the sheet \"" << sheet.title().toStdString() << "\" did not open";
}

QDialog* PageTest::Sheet() const {
    return g_sheetGeneral.window();
}

bool PageTest::SheetOpen() const {
    return Sheet() != nullptr && Sheet()->isVisible();
}

bool PageTest::ActivateSheet() {
    return hands::Activate(Sheet());
}

void PageTest::ClickOk() {
    hands::Click(hands::WindowButton(Sheet(), fw::IDOK));
}

void PageTest::ClickApply() {
    hands::Click(hands::WindowButton(Sheet(), fw::ID_APPLY_NOW));
}

void PageTest::ClickCancel() {
    hands::Click(hands::WindowButton(Sheet(), fw::IDCANCEL));
}

bool PageTest::ApplyEnabled() const {
    QAbstractButton* apply = hands::WindowButton(Sheet(), fw::ID_APPLY_NOW);
    // A missing sheet or button also gives false, without recording a failure.
    return apply != nullptr && apply->isEnabled();
}

void PageTest::ClickTab(int index, QWidget* sheet) {
    if (sheet == nullptr) {
        sheet = Sheet();
    }
    auto* tabs =
        sheet != nullptr ? sheet->findChild<QTabBar*>(QStringLiteral("sheetTabs")) : nullptr;
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
}

QString PageTest::TabText(int index) const {
    auto* tabs =
        Sheet() != nullptr ? Sheet()->findChild<QTabBar*>(QStringLiteral("sheetTabs")) : nullptr;
    return tabs != nullptr ? tabs->tabText(index) : QString();
}

void PageTest::RevertWith(fw::ControlHost& page, int revertId, int choiceId) {
    // Queued before the click on revert, since the dialog opens and closes within that click.
    modal_.Then([choiceId](QWidget* dialog) {
        if (!hands::Activate(dialog)) {
            ADD_FAILURE() << "the Restore Factory Settings dialog did not become active";
        }
        // Cancelling takes one click, on Cancel; any other choice clicks its radio button and then
        // OK.
        if (choiceId != fw::IDCANCEL) {
            hands::Click(hands::WindowButton(dialog, choiceId));
        }
        hands::Click(
            hands::WindowButton(dialog, choiceId == fw::IDCANCEL ? fw::IDCANCEL : fw::IDOK));
    });
    // Read before the click, while the sheet holding the page is still the active modal window, so
    // this serves either sheet.
    QWidget* sheet = QApplication::activeModalWidget();
    hands::Click(hands::Button(page, revertId));
    hands::Activate(sheet);
}

bool PageTest::RunAdvancedSheet(const std::function<void()>& body) {
    return RunAdvancedSheet(CfgMakeAdvancedPages(), body);
}

bool PageTest::RunAdvancedSheet(const std::vector<std::unique_ptr<fw::PropertyPage>>& pages,
                                const std::function<void()>& body) {
    bool accepted = false;
    DriveSheet(
        g_sheetAdvanced, [&] { accepted = CfgShowAdvancedSheet(pages); }, body);
    // Holds only when this ran from inside a General sheet run; on its own there is no sheet to
    // activate again.
    if (SheetOpen()) {
        ActivateSheet();
    }
    return accepted;
}

bool PageTest::ClickAdvanced(const CCfgPage& page, const std::function<void()>& body) {
    bool accepted = false;
    // The click yields no result of its own, so the outcome is taken from the finished signal,
    // connected before body can close the sheet.
    DriveSheet(
        g_sheetAdvanced, [&] { hands::Click(hands::Button(page, CCfgPage::kIdAdvanced)); },
        [&] {
            // The sheet's window goes when the sheet closes, and the connection with it.
            QObject::connect(AdvancedSheet(), &QDialog::finished,
                             [&accepted](int result) { accepted = result == fw::IDOK; });
            body();
        });
    ActivateSheet();
    return accepted;
}

bool PageTest::RunFromGeneralSheet(const std::function<void()>& body) {
    bool accepted = false;
    // One DriveSheet runs inside another here: the Advanced sheet's action is queued while the
    // General sheet's is still running.
    RunGeneralSheet([&] { accepted = ClickAdvanced(*gpib_, body); });
    return accepted;
}

QDialog* PageTest::AdvancedSheet() const {
    return g_sheetAdvanced.window();
}

void PageTest::ClickAdvancedButton(int id) {
    hands::Click(hands::WindowButton(AdvancedSheet(), id));
}

void PageTest::SwitchAwayAndBack() {
    const int here = g_sheetAdvanced.GetActiveIndex();
    // Needs at least two pages: from tab 0 it goes to 1 and back, from tab 3 to 0 and back.
    const int other = here == 0 ? 1 : 0;
    ClickTab(other, AdvancedSheet());
    ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), other);
    ClickTab(here, AdvancedSheet());
    ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), here);
}
