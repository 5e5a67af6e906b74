#include "plugin/wait_dialog.h"

#include "framework/message_box.h"
#include "plugin/wait_animation.h"
#include "ui_CCfgWaitDlg.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>

#include <vector>

struct CCfgWaitDlg::Window {
    QDialog dialog;
    Ui::CCfgWaitDlg ui;
    // The windows this dialog disabled, to enable again when it goes.
    std::vector<QPointer<QWidget>> disabled;
    QPointer<QWidget> previouslyActive;
};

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
    window_->ui.animation->Play();
    // Centre on the screen, show, and paint at once.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        d.adjustSize();
        d.move(screen->availableGeometry().center() - d.rect().center());
    }
    d.show();
    d.repaint();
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
