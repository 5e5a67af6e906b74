// Which buttons a window manager puts on the title bar of the module's fixed, modal windows.
// The framework calls it for its modal windows; a modeless window of the module calls it too.
#pragma once

class QWidget;

namespace fw {

// Asks the window manager to offer nothing but the close button on window: no minimise and
// no maximise. The window's flags already say so (Qt passes them on as Motif hints) and its
// fixed size tells every window manager that it cannot be maximised; Openbox, which ignores
// the Motif hints for buttons and keeps the minimise button (and a dead maximise button beside
// it) on every dialog, decides them by the window's type alone and offers only close on a
// toolbar-type window, so under Openbox the window gets that type. Call it before the window is
// shown; elsewhere than on X11 it does nothing.
void OfferOnlyClose(QWidget& window);

} // namespace fw
