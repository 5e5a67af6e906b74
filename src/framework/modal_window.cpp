#include "framework/modal_window.h"

#include "framework/focus_state.h"
#include "framework/owner_window.h"
#include "framework/window_gone.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace fw::detail {

namespace {

// Room beside the caption, in title bar heights: the window menu, minimise (which some window
// managers show on every dialog), maximise (which some draw, disabled, on a window of fixed
// size), close, and the ends of the title bar.
constexpr int kTitleBarButtons = 5;

} // namespace

int CaptionWidth(const QWidget& window) {
    // The desktop's title bar font where the platform tells it, else the window's own; bold,
    // as most title bars draw it.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int button = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarButtons * button;
}

ModalWindow::ModalWindow(QWidget* owner, std::function<void()> onReject)
    : QDialog(owner), onReject_(std::move(onReject)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setModal(true);
}

void ModalWindow::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // The content is complete now (a sheet's first page, a dialog's initial values); a
        // window manager offers no resizing or maximising of a window whose least and greatest
        // sizes are equal.
        if (layout() != nullptr) {
            layout()->activate();
        }
        QSize size = layout() != nullptr ? sizeHint().expandedTo(minimumSizeHint()) : this->size();
        size.setWidth(std::max(size.width(), CaptionWidth(*this)));
        setFixedSize(size);
        // Without an owner of Qt's, the host's own window owns it (a host without Qt).
        AttachToHostWindow(*this);
    }
    QDialog::setVisible(visible);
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
        // A window destroyed by someone else ends the run as Escape would.
        const WindowGoneWatch gone(window, [&window] { window.reject(); });
        result = window.exec();
    }
    GiveBackActivation(owner);
    return result;
}

} // namespace fw::detail
