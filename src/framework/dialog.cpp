/*
 * Runs a host's template as a modal window and reduces the outcome to IDOK or IDCANCEL. DoModal
 * attaches a new window, connects the two standard buttons, lets OnInitDialog fill the controls
 * and blocks until EndDialog closes the window, which is then destroyed.
 */
#include "framework/dialog.h"

#include "framework/modal_window.h"
#include "framework/owner_window.h"
#include "framework/property_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <functional>
#include <utility>

namespace fw {

int Dialog::DoModal() {
    // A dialog that is already open, or a process without a GUI application, gives IDCANCEL and
    // shows nothing.
    if (HasWindow() || detail::GuiApp() == nullptr) {
        return IDCANCEL;
    }
    auto* dialog = new detail::ModalWindow(OwnerWindow(), [this] {
        // Ignored during an exchange, for instance while the message of a failed read is open.
        if (!InExchange()) {
            OnCancel();
        }
    });
    AttachWindow(dialog);
    if (auto* ok = Item<QAbstractButton>(IDOK)) {
        if (auto* push = qobject_cast<QPushButton*>(ok)) {
            push->setDefault(true);
        }
        connect(ok, &QAbstractButton::clicked, this, [this] {
            if (!InExchange()) {
                OnOK();
            }
        });
    }
    if (auto* cancel = Item<QAbstractButton>(IDCANCEL)) {
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            if (!InExchange()) {
                OnCancel();
            }
        });
    }
    // A false result only means that OnInitDialog placed the focus itself.
    OnInitDialog();
    const int result = detail::RunModal(*dialog) == IDOK ? IDOK : IDCANCEL;
    DestroyWindow();
    return result;
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    // After a failed read the dialog stays open.
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::EndDialog(int result) {
    auto* dialog = qobject_cast<QDialog*>(window());
    if (dialog == nullptr) {
        return;
    }
    // Comes before done(), so that the focus loss on closing runs no Leave handler.
    SuspendHandlers(true);
    dialog->done(result);
}

} // namespace fw
