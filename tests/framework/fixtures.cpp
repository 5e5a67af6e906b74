/*
 * Supplies the page, the dialog and the observers that the framework tests run against, and drives
 * modal windows from timers. FakePage and FakeDialog add an entry to a shared EventLog before they
 * pass a notification to the base class, so a test can compare the order of events with a list.
 * DoModal blocks its caller, so an action on a modal window is queued beforehand: WhenActive and
 * CloseNextMessageBox start a timer that fires inside the modal event loop, wait for the
 * activation and then act.
 */
#include "fixtures.h"

#include "framework/message_box.h"
#include "ui_fake_dialog.h"
#include "ui_fake_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace fwtest {

// Keeps a reference to log, so the log must outlive the page.
FakePage::FakePage(QString name, EventLog& log)
    : fw::PropertyPage(900), name_(std::move(name)), log_(log) {
    Map(kDecimalHex, fw::ControlEvent::Leave, [this] {
        Log(QStringLiteral("leave"));
        // The result of the read is not looked at: onLeave runs after a failed read too.
        if (readOnLeave) {
            UpdateData(true);
        }
        if (onLeave) {
            onLeave();
        }
    });
    Map(kText, fw::ControlEvent::Leave, [this] { Log(QStringLiteral("leaveText")); });
    Map(kText, fw::ControlEvent::Change, [this] { Log(QStringLiteral("changeText")); });
    Map(kHex, fw::ControlEvent::Change, [this] {
        Log(QStringLiteral("changeHex"));
        if (onChange) {
            onChange();
        }
    });
    Map(kPush, fw::ControlEvent::Click, [this] { Log(QStringLiteral("click")); });
    Map(kCheck, fw::ControlEvent::Click, [this] { Log(QStringLiteral("clickCheck")); });
    // 1011, the middle button of the group; the other two log no click.
    Map(kBoxRadio + 1, fw::ControlEvent::Click, [this] { Log(QStringLiteral("clickRadio")); });
    Map(kCombo, fw::ControlEvent::SelectionChange, [this] { Log(QStringLiteral("select")); });
}

FakePage::~FakePage() {
    // Done here because ui_ and the overrides of this class are gone by the time the base
    // destructor runs.
    DestroyWindow();
}

void FakePage::CreateControls(QWidget* host) {
    ui_ = std::make_unique<Ui::FakePage>();
    ui_->setupUi(host);
}

void FakePage::DoDataExchange(fw::DataExchange& dx) {
    dx.SignedDecimal(kSigned, m_nSigned);
    dx.Decimal(kDecimalHex, m_nDecimal);
    // Two fields are exchanged at this point and the rest are not, so the hook sees a
    // half-finished exchange.
    if (duringExchange) {
        duringExchange();
    }
    dx.Text(kText, m_strText, kTextLimit);
    dx.Text(kHex, m_strHex);
    dx.Check(kCheck, m_bCheck);
    dx.Radio(kBoxRadio, m_nBoxRadio);
    dx.Radio(kGroupRadio, m_nGroupRadio);
    dx.ComboIndex(kCombo, m_nCombo);
    dx.Decimal(kDecimalPlain, m_nLast);
}

bool FakePage::OnInitDialog() {
    Log(QStringLiteral("init"));
    return fw::PropertyPage::OnInitDialog();
}

bool FakePage::OnSetActive() {
    Log(QStringLiteral("setActive"));
    return fw::PropertyPage::OnSetActive();
}

bool FakePage::OnKillActive() {
    Log(QStringLiteral("killActive"));
    // The base runs first whatever killResult is; the flag can turn a true into false, but not the
    // reverse.
    return fw::PropertyPage::OnKillActive() && killResult;
}

bool FakePage::OnApply() {
    Log(QStringLiteral("apply"));
    return fw::PropertyPage::OnApply() && applyResult;
}

FakeDialog::FakeDialog(EventLog& log) : log_(log) {}

FakeDialog::~FakeDialog() = default;

void FakeDialog::CreateControls(QWidget* host) {
    ui_ = std::make_unique<Ui::FakeDialog>();
    // The host has to be a QDialog, as the cast is not checked.
    ui_->setupUi(static_cast<QDialog*>(host));
}

void FakeDialog::DoDataExchange(fw::DataExchange& dx) {
    dx.Radio(1011, m_nChoice);
    dx.Decimal(1013, m_nNumber);
}

bool FakeDialog::OnInitDialog() {
    log_.Add(QStringLiteral("dialog:init"));
    // Set before the base call, so that whatever the base does with the members finds 0 and not
    // -1.
    m_nChoice = 0;
    return fw::Dialog::OnInitDialog();
}

Recorder::Recorder() {
    fw::SetMessageObserver([this](const QString& text) {
        messages << text;
        // True marks the message as handled, which keeps the box from being shown.
        return true;
    });
    fw::SetBeepObserver([this] { ++beeps; });
}

Recorder::~Recorder() {
    // Both observers captured this, so they must go before the object does. An observer set before
    // the Recorder is not brought back.
    fw::SetMessageObserver({});
    fw::SetBeepObserver({});
}

void WhenActive(std::function<QWidget*()> modal, std::function<void(QWidget*)> body) {
    QTimer::singleShot(0, [modal = std::move(modal), body = std::move(body)] {
        // Looked up when the timer fires, since the window need not exist when the call is queued.
        // The QPointer turns null if body destroys the window.
        QPointer<QWidget> w = modal();
        if (!w) {
            ADD_FAILURE() << "no modal window to act on";
            return;
        }
        if (!WaitActive(w)) {
            ADD_FAILURE() << "the modal window did not become active";
        }
        body(w);
        if (w && w->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
                dialog->reject();
            }
        }
    });
}

int RunSheet(fw::PropertySheet& sheet, const std::function<void(QDialog*)>& body) {
    // Both lambdas hold references, which relies on the callback running before DoModal returns.
    WhenActive([&sheet] { return static_cast<QWidget*>(sheet.window()); },
               [&body](QWidget* w) { body(static_cast<QDialog*>(w)); });
    return sheet.DoModal();
}

void CloseNextMessageBox(SeenBox& seen) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Stopped before WaitActive, which runs the event loop: another timeout there would enter
        // this handler again.
        timer->stop();
        timer->deleteLater();
        // Closed only once it has taken the activation, as a person would close it.
        seen.wasActive = WaitActive(box);
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->standardButtons());
        seen.parent = box->parentWidget();
        // Comes last because the click closes the box, after which its properties may no longer be
        // read.
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
}

void PageWindowTest::SetUp() {
    recorder.emplace();
    window = page.CreateWindow(nullptr);
    window->show();
    Activate(window);
}

void PageWindowTest::TearDown() {
    // The window goes first, so a message raised while it closes is still recorded.
    page.DestroyWindow();
    recorder.reset();
}

QLineEdit* PageWindowTest::Edit(int id) {
    return qobject_cast<QLineEdit*>(Control(page, id));
}

void PageWindowTest::FocusOn(int id) {
    Control(page, id)->setFocus(Qt::OtherFocusReason);
    // A failure here leaves FocusOn but not the test that called it.
    ASSERT_EQ(QApplication::focusWidget(), Control(page, id));
}

QWidget* Control(fw::ControlHost& host, int id) {
    QWidget* w = host.GetDlgItem(id);
    EXPECT_NE(w, nullptr) << "no control " << id;
    return w;
}

void Click(QWidget* control) {
    // A check box or radio button takes clicks on its indicator and label only.
    const bool indicator =
        qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control);
    // For a check box 20 pixels high this is the point (6, 10).
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier,
                      indicator ? QPoint(6, control->height() / 2) : control->rect().center());
}

bool WaitActive(QWidget* window) {
    // Processes events while it waits and gives false when the default timeout of qWaitFor runs
    // out.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

void Activate(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(WaitActive(window));
}

} // namespace fwtest
