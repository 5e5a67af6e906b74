#include "modal_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace handoff {

ModalWatch::ModalWatch(QMessageBox::StandardButton answer) : answer_(answer) {
    // The callback runs only inside the event loop of a modal window, so it spins no loop of
    // its own; the interval just keeps it from firing back to back.
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
}

void ModalWatch::Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return;
    }
    SeenModal seen;
    seen.objectName = modal->objectName();
    seen.title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen_.push_back(seen);
        if (QAbstractButton* button = box->button(answer_)) {
            button->click();
        } else {
            box->reject();
        }
        return;
    }
    seen_.push_back(seen);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

} // namespace handoff
