// Who the application's windows belong to, for the desktop: the menu entry's name
// (com.tessel.Quillon.desktop, which Wayland compositors and X window managers match them to)
// and its icon.
#pragma once

namespace window {

inline constexpr const char* kDesktopFileName = "com.tessel.Quillon";

// Names the desktop entry and gives every window its icon: the icon theme's
// com.tessel.Quillon, else the same SVG built in. Call once the QApplication exists.
void IdentifyApplication();

} // namespace window
