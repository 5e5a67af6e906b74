// What the tests hold a window's width to, measured on their own terms rather than by the
// framework's formula: the caption's text in bold in the window's own font, and a fixed margin
// for what a window manager draws beside it. Openbox's default theme, which the screen tests run
// under, draws the window's icon and up to three buttons, each about 16 pixels wide, with a few
// pixels of padding between them and at the ends; 80 pixels hold them with room to spare.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

namespace testsupport {

inline constexpr int kTitleBarButtonsMargin = 80;

inline int CaptionNeed(const QWidget& window) {
    QFont font = window.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarButtonsMargin;
}

} // namespace testsupport
