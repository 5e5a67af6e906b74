// Test doubles and helpers of the framework tests: a page and a dialog on small templates,
// recorders of messages and beeps, and the driving of modal windows from queued callbacks.
#pragma once

#include "framework/data_exchange.h"
#include "framework/dialog.h"
#include "framework/property_page.h"
#include "framework/property_sheet.h"

#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class FakePage;
class FakeDialog;
} // namespace Ui

namespace fwtest {

// Identifiers of the controls of fake_page.ui.
enum : int {
    kDecimalHex = 1001,   // CCfgHexEdit, digits only: m_nDecimal
    kText = 1002,         // plain edit, limited to kTextLimit: m_strText
    kSigned = 1003,       // plain edit: m_nSigned
    kHex = 1004,          // CCfgHexEdit: m_strHex
    kCheck = 1005,        // check box: m_bCheck
    kBoxRadio = 1010,     // radio group in a group box (1010 to 1012): m_nBoxRadio
    kGroupRadio = 1020,   // radio group of a QButtonGroup (1020, 1021): m_nGroupRadio
    kCombo = 1030,        // combo box with three items: m_nCombo
    kPush = 1040,         // push button
    kDecimalPlain = 1050, // plain edit, digits only: m_nLast
};
inline constexpr int kTextLimit = 6;

// Events of every fake page and dialog in the order they happen, as "name:event".
class EventLog {
public:
    void Add(const QString& entry) { entries_ << entry; }
    QStringList entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    QStringList entries_;
};

class FakePage : public fw::PropertyPage {
public:
    FakePage(QString name, EventLog& log);
    ~FakePage() override;

    using fw::ControlHost::CreateWindow;
    using fw::ControlHost::DestroyWindow;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    std::int32_t m_nSigned = 0;
    std::uint32_t m_nDecimal = 0;
    std::string m_strText;
    std::string m_strHex;
    int m_bCheck = 0;
    int m_nBoxRadio = -1;
    int m_nGroupRadio = -1;
    int m_nCombo = -1;
    std::uint32_t m_nLast = 0;

    bool killResult = true;
    bool applyResult = true;
    // Leaving kDecimalHex reads all controls, as a page's leave handler does.
    bool readOnLeave = false;
    // Runs at the end of the leave handler of kDecimalHex.
    std::function<void()> onLeave;
    // Runs at the end of the text-change handler of kHex.
    std::function<void()> onChange;
    // Runs in the middle of every exchange.
    std::function<void()> duringExchange;

protected:
    void CreateControls(QWidget* host) override;

private:
    void Log(const QString& event) { log_.Add(name_ + ':' + event); }
    QString name_;
    EventLog& log_;
    std::unique_ptr<Ui::FakePage> ui_;
};

class FakeDialog : public fw::Dialog {
public:
    explicit FakeDialog(EventLog& log);
    ~FakeDialog() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

    int m_nChoice = -1;
    std::uint32_t m_nNumber = 0;

protected:
    void CreateControls(QWidget* host) override;

private:
    EventLog& log_;
    std::unique_ptr<Ui::FakeDialog> ui_;
};

// Records messages (no box is shown) and counts beeps while it lives.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    QStringList messages;
    int beeps = 0;
};

// A FakePage's window, shown and active, with messages and beeps recorded.
class PageWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QLineEdit* Edit(int id);
    void FocusOn(int id);

    EventLog log;
    std::optional<Recorder> recorder;
    FakePage page{QStringLiteral("p"), log};
    QWidget* window = nullptr;
};

// Queues body to run once the modal window that modal() returns is active; if the body leaves
// it open, it is rejected so that the test ends. Call before the DoModal it acts on.
void WhenActive(std::function<QWidget*()> modal, std::function<void(QWidget*)> body);
// Runs the sheet modally with body acting on its window; returns DoModal's result.
int RunSheet(fw::PropertySheet& sheet, const std::function<void(QDialog*)>& body);

// Closes the next message box with OK once it appears, after noting what it showed.
struct SeenBox {
    bool seen = false;
    bool wasActive = false;
    QString title;
    QString text;
    int icon = 0;
    int buttons = 0;
    QWidget* parent = nullptr;
};
void CloseNextMessageBox(SeenBox& seen);

QWidget* Control(fw::ControlHost& host, int id);
// Clicks the control with the left button where it takes clicks.
void Click(QWidget* control);
// Waits until window is QApplication's active window. (QTest::qWaitForWindowActive is not
// enough for a dialog: it counts a dialog as active while its owner is.)
bool WaitActive(QWidget* window);
// Activates window and waits for it.
void Activate(QWidget* window);

} // namespace fwtest

// Readable values in GoogleTest's failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}
