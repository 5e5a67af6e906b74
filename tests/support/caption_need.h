// What the tests hold a window's width to: the least a title bar needs for its caption, the
// text in bold and three buttons.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace testsupport {

inline int CaptionNeed(const QWidget& window) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) +
           3 * window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
}

} // namespace testsupport
