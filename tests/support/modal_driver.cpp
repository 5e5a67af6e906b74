/*
 * Answers modal windows from a polling timer while the code under test sits in its own modal loop.
 * A poll takes the active modal window, skips it if already handled, waits for its activation,
 * then answers it at once or queues the oldest step for it on the event loop. A step must
 * therefore be given before its window comes up.
 */
#include "support/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>
#include <utility>

namespace testsupport {

namespace {

// The timer fires inside the modal loops of the code under test; the interval only keeps it
// from firing back to back.
constexpr int kPollMs = 1;
// How long a new window may take to become active before the driver acts on it anyway.
constexpr int kActivationMs = 5000;

void Close(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->reject();
    } else {
        window->close();
    }
}

} // namespace

ModalDriver::ModalDriver(QMessageBox::StandardButton answer) : answer_(answer) {
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

void ModalDriver::Then(std::function<void(QWidget*)> step) {
    // The window up now is remembered so that Poll passes over it, unless it is a message box,
    // while this step is at the front.
    steps_.push_back(Step{std::move(step), QApplication::activeModalWidget()});
}

bool ModalDriver::Handled(const QWidget* window) const {
    // A destroyed window's entry turns null, so a new window at the same address does not count as
    // handled.
    return std::any_of(handled_.begin(), handled_.end(),
                       [window](const QPointer<QWidget>& h) { return h == window; });
}

bool ModalDriver::ReadyToAct(QWidget* window) {
    if (QApplication::activeWindow() == window) {
        waiting_ = nullptr;
        return true;
    }
    // Another window restarts the clock. At 4999 ms the answer is still no; at 5000 ms the driver
    // goes ahead without the activation.
    if (waiting_ != window) {
        waiting_ = window;
        waitingSince_.start();
        return false;
    }
    if (waitingSince_.elapsed() < kActivationMs) {
        return false;
    }
    waiting_ = nullptr;
    return true;
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || Handled(modal)) {
        return;
    }
    const bool box = qobject_cast<QMessageBox*>(modal) != nullptr;
    if (!box && !steps_.empty() && modal == steps_.front().below) {
        return;
    }
    if (!ReadyToAct(modal)) {
        return;
    }
    const bool active = QApplication::activeWindow() == modal;
    handled_.erase(std::remove(handled_.begin(), handled_.end(), nullptr), handled_.end());
    // Marked before acting, because the timer can fire again before the queued step runs and would
    // dispatch the window twice.
    handled_.emplace_back(modal);
    if (box || steps_.empty()) {
        Answer(modal, active);
        return;
    }
    if (!active) {
        problems_ << QStringLiteral("\"%1\" did not become active").arg(modal->windowTitle());
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // Keeps done() false from here, where the step has left the queue, until it has run.
    ++running_;
    QTimer::singleShot(0, &timer_, [this, act = std::move(step.act), window = QPointer(modal)] {
        Run(act, window);
    });
}

void ModalDriver::Run(const std::function<void(QWidget*)>& act, const QPointer<QWidget>& window) {
    if (window) {
        act(window);
        // The step may have closed or deleted the window, hence the second look at the pointer.
        if (window && window->isVisible()) {
            Close(window);
        }
    } else {
        problems_ << QStringLiteral("a modal window went away before its step ran");
    }
    --running_;
}

void ModalDriver::Answer(QWidget* window, bool active) {
    SeenModal seen;
    seen.objectName = window->objectName();
    seen.title = window->windowTitle();
    seen.parent = window->parentWidget();
    seen.wasActive = active;
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box != nullptr) {
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
    }
    // Noted before closing, which may delete the window.
    seen_.push_back(seen);
    if (box == nullptr) {
        Close(window);
    } else if (QAbstractButton* button = box->button(answer_)) {
        button->click();
    } else {
        box->reject();
    }
}

bool WaitActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

} // namespace testsupport
