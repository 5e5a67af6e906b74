// The hands of a person at the screen for modal windows, for the tests of every area: while the
// code under test runs its own modal loops, a timer looks at QApplication::activeModalWidget()
// every few milliseconds and acts on each new modal window once it has taken the activation.
// Message boxes are noted and answered. Any other window that comes up over the one that was
// up when a step was given goes to that step, in order; a window that the step leaves open is
// rejected afterwards, and one that no step waits for is noted and rejected. Depends on Qt
// Widgets only, so that a test acting as the module's host can use it.
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace testsupport {

// A modal window the driver answered itself: a message box, or a window no step waited for.
struct SeenModal {
    QString objectName;
    QString title;
    QString text; // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QPointer<QWidget> parent;
    bool wasActive = false; // it had taken the activation when it was answered
};

class ModalDriver {
public:
    // Message boxes are answered with answer, or rejected when they have no such button.
    explicit ModalDriver(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The next modal window, no message box, that comes up over the modal window up now (if
    // any) is given to step once it is active. The step runs from the event loop, not from
    // the driver's timer, so that the driver goes on answering the windows the step opens.
    void Then(std::function<void(QWidget*)> step);

    // Every step has run.
    bool done() const { return steps_.empty() && running_ == 0; }
    // What the driver answered itself, in order.
    const std::vector<SeenModal>& seen() const { return seen_; }
    // What went wrong while driving: a step's window that never took the activation, or that
    // went away before its step ran.
    const QStringList& problems() const { return problems_; }

private:
    struct Step {
        std::function<void(QWidget*)> act;
        QPointer<QWidget> below; // the modal window that was up when the step was given
    };
    void Poll();
    bool Handled(const QWidget* window) const;
    bool ReadyToAct(QWidget* window);
    void Answer(QWidget* window, bool active);
    void Run(const std::function<void(QWidget*)>& act, const QPointer<QWidget>& window);

    QMessageBox::StandardButton answer_;
    QTimer timer_;
    std::deque<Step> steps_;
    int running_ = 0;
    std::vector<QPointer<QWidget>> handled_;
    QPointer<QWidget> waiting_; // a new window that has not taken the activation yet
    QElapsedTimer waitingSince_;
    std::vector<SeenModal> seen_;
    QStringList problems_;
};

// Waits until window is QApplication's active window (a dialog counts as active only once it
// is the active window itself, not while its owner is).
bool WaitActive(QWidget* window);

} // namespace testsupport
