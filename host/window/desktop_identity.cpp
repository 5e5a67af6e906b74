#include "desktop_identity.h"

#include <QApplication>
#include <QIcon>
#include <QString>

namespace window {

void IdentifyApplication() {
    const QString name = QString::fromLatin1(kDesktopFileName);
    QGuiApplication::setDesktopFileName(name);
    // The package installs the SVG into the hicolor theme; the build tree has it only built in.
    QApplication::setWindowIcon(
        QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/com.tessel.Quillon.svg"))));
}

} // namespace window
