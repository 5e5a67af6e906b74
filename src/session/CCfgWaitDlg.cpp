#include "session/CCfgWaitDlg.h"

#include "framework/message_box.h"
#include "framework/owner_window.h"
#include "session/wait_animation.h"
#include "ui_CCfgWaitDlg.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <thread>

#include <vector>

struct CCfgWaitDlg::Window {
    QDialog dialog;
    Ui::CCfgWaitDlg ui;
    // The windows this dialog disabled, to enable again when it goes.
    std::vector<QPointer<QWidget>> disabled;
    QPointer<QWidget> previouslyActive;
};

namespace {

// How long the dialog waits for the window system to put it on screen before the work begins.
constexpr int kExposeTimeoutMs = 2000;

// The window system shows a new window only some time after show(); painting before that
// reaches no screen. Wait (handling no input) until it is on screen, then paint it, so that the
// text is there before the first wait of the protocol starts.
void PaintNow(QDialog& dialog) {
    QElapsedTimer clock;
    clock.start();
    while (dialog.windowHandle() != nullptr && !dialog.windowHandle()->isExposed() &&
           clock.elapsed() < kExposeTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    dialog.repaint();
    QGuiApplication::sync();
}

} // namespace

CCfgWaitDlg::CCfgWaitDlg() = default;

CCfgWaitDlg::~CCfgWaitDlg() {
    DestroyWindow();
}

void CCfgWaitDlg::Create() {
    if (window_) {
        return;
    }
    // The windows already up take no input while the controller is busy: Qt would deliver a
    // click made during a wait once the wait is over.
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            disabled.emplace_back(w);
        }
    }
    window_ = std::make_unique<Window>();
    window_->disabled = std::move(disabled);
    window_->previouslyActive = QApplication::activeWindow();
    QDialog& d = window_->dialog;
    window_->ui.setupUi(&d);
    d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    d.setWindowTitle(fw::ApplicationName());
    d.setModal(false);
    d.adjustSize();
    d.setFixedSize(d.size());
    // It stays above the window it belongs to (transient for it), without being its child
    // widget: the owner is disabled during the wait, and a child would be drawn disabled too.
    // Centred over its owner (or the window of a host without Qt), else on the screen.
    QWidget* owner = fw::OwnerWindow();
    if (owner != nullptr && owner->isVisible()) {
        const QWidget* top = owner->window();
        d.winId();
        d.windowHandle()->setTransientParent(top->windowHandle());
        d.move(top->frameGeometry().center() - d.rect().center());
    } else if (!fw::AttachToHostWindow(d)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            d.move(screen->availableGeometry().center() - d.rect().center());
        }
    }
    window_->ui.animation->Play();
    d.show();
    PaintNow(d);
}

void CCfgWaitDlg::DestroyWindow() {
    if (!window_) {
        return;
    }
    window_->ui.animation->Stop();
    window_->dialog.hide();
    for (const auto& w : window_->disabled) {
        if (w) {
            w->setEnabled(true);
        }
    }
    const QPointer<QWidget> active = window_->previouslyActive;
    window_.reset();
    if (active) {
        active->activateWindow();
    }
}

QDialog* CCfgWaitDlg::window() const {
    return window_ ? &window_->dialog : nullptr;
}
