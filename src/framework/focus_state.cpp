/*
 * Keeps the process-wide focus state: the reason of the running leave, the chain of live
 * failed-read watches and a one-shot filter for mouse presses. The scope objects save the previous
 * value when built and restore it when destroyed, so they must end in reverse order of creation.
 */
#include "framework/focus_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace fw::detail {

namespace {

Qt::FocusReason g_leaveReason = Qt::NoFocusReason;
FailedReadWatch* g_innermostWatch = nullptr;

// Swallows the next mouse press anywhere; lives until control returns to the event loop.
class PressVeto : public QObject {
public:
    void Arm() { armed_ = true; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (armed_ && (event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::MouseButtonDblClick)) {
            armed_ = false;
            return true;
        }
        return false;
    }

private:
    bool armed_ = false;
};

QPointer<PressVeto> g_veto;

} // namespace

Qt::FocusReason LeaveReason() {
    return g_leaveReason;
}

LeaveInProgress::LeaveInProgress(Qt::FocusReason reason) : outer_(g_leaveReason) {
    g_leaveReason = reason;
}

LeaveInProgress::~LeaveInProgress() {
    g_leaveReason = outer_;
}

FailedReadWatch::FailedReadWatch() : outer_(g_innermostWatch) {
    g_innermostWatch = this;
}

FailedReadWatch::~FailedReadWatch() {
    g_innermostWatch = outer_;
}

void NoteFailedRead() {
    // Marks the whole chain, so an outer watch also learns of a failure under a nested one.
    for (FailedReadWatch* watch = g_innermostWatch; watch != nullptr; watch = watch->outer_) {
        watch->failed_ = true;
    }
}

void VetoPendingPress() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // The deferred delete nulls this pointer, so a later call builds a new filter; calls before
    // that re-arm the same one.
    if (!g_veto) {
        g_veto = new PressVeto;
        app->installEventFilter(g_veto);
        // The press is delivered right after the focus change, before the event loop runs
        // again.
        g_veto->deleteLater();
    }
    g_veto->Arm();
}

ModalScope::ModalScope() : outer_(g_leaveReason), noLeave_(Qt::NoFocusReason) {}

ModalScope::~ModalScope() {
    // Tests outer_ because the global reason is still cleared here: noLeave_ restores it only
    // after this body.
    if (outer_ == Qt::MouseFocusReason) {
        VetoPendingPress();
    }
}

} // namespace fw::detail
