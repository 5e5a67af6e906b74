// The window of a sheet or a modal dialog, and the one modal run that sheets, dialogs and
// message boxes share. Not used outside src/framework.
#pragma once

#include <QDialog>

#include <functional>

namespace fw::detail {

// A fixed-size modal window over its owner (transient for it): caption and close button, no
// minimise, maximise or resize grip. Its size is fixed when it is shown, from its content as it
// is then, and never narrower than its caption. Escape and the close button reach reject(),
// which goes to onReject. It takes the activation when it appears, on every platform.
class ModalWindow : public QDialog {
public:
    ModalWindow(QWidget* owner, std::function<void()> onReject);
    void reject() override { onReject_(); }
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> onReject_;
};

// The width a title bar needs to show window's whole caption: the text in the desktop's title
// font, bold as title bars mostly draw it, and room for the window menu and the buttons.
int CaptionWidth(const QWidget& window);

// Runs window modally (its owner is its parent widget): no leave is in progress inside it, a
// mouse press whose leave handler opened it is vetoed afterwards, the owner gets its
// activation back when it closes, and a window destroyed by another client (XDestroyWindow)
// is rejected as Escape would reject it. It keeps the dialog type: its flags (passed on as
// Motif hints) and its fixed size ask for no minimise or maximise, which most window managers
// honour (Openbox keeps its minimise button on every dialog). Returns the result of exec().
int RunModal(QDialog& window);

} // namespace fw::detail
