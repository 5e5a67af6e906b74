#include "framework/modal_window.h"

#include "framework/focus_state.h"

#include <QPointer>

#include <utility>

namespace fw::detail {

ModalWindow::ModalWindow(QWidget* owner, std::function<void()> onReject)
    : QDialog(owner), onReject_(std::move(onReject)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setModal(true);
}

void ModalWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activateWindow();
}

int RunModal(QDialog& window) {
    const QPointer<QWidget> owner = window.parentWidget();
    int result = 0;
    {
        const ModalScope modal;
        result = window.exec();
    }
    // Not every platform gives the owner its activation back (offscreen does not).
    if (owner && owner->isVisible() && !owner->isActiveWindow()) {
        owner->activateWindow();
    }
    return result;
}

} // namespace fw::detail
