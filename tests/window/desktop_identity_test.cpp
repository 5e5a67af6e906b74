// The application names its desktop entry and its windows carry the entry's icon, which the
// build tree's icon theme lacks: the built-in SVG stands in, drawn (the SVG plug-in is there).
#include "desktop_identity.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(DesktopIdentity, NamesTheEntryAndDrawsItsIcon) {
    window::IdentifyApplication();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("com.tessel.Quillon"));
    QWidget widget;
    const QImage image = widget.windowIcon().pixmap(48, 48).toImage();
    ASSERT_FALSE(image.isNull()) << "no icon";
    // The icon's dark blue face at its middle, left: drawn, not an empty pixmap.
    EXPECT_EQ(image.pixelColor(4, 24).alpha(), 255);
    EXPECT_LT(image.pixelColor(4, 24).red(), 60);
    EXPECT_GT(image.pixelColor(4, 24).blue(), 100);
}

} // namespace
