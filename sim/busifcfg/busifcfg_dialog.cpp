#include "busifcfg_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdlib>
#include <memory>

namespace busifcfg {

namespace {

bool HasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether a QApplication could connect to a display: without one, its constructor ends the
// process.
bool DisplayReachable() {
    return HasEnvironment("QT_QPA_PLATFORM") || HasEnvironment("DISPLAY") ||
           HasEnvironment("WAYLAND_DISPLAY");
}

} // namespace

std::optional<bool> RunInterfaceDialog(const std::string& name, std::uint32_t key,
                                       bool onOffscreen) {
    // A QApplication of our own for the length of the dialog when the caller has none; its
    // argc and argv outlive it.
    static int argc = 1;
    static char program[] = "busifcfg";
    static char* argv[] = {program, nullptr};
    std::unique_ptr<QApplication> owned;
    if (QCoreApplication::instance() == nullptr) {
        if (!DisplayReachable()) {
            return std::nullopt;
        }
        owned = std::make_unique<QApplication>(argc, argv);
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::nullopt; // a non-GUI application cannot show widgets
    }
    const QString platform = QGuiApplication::platformName();
    if (!onOffscreen &&
        (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))) {
        return std::nullopt;
    }

    // Texts are built at run time, not as QStringLiteral: a literal's data lives in this
    // library, and copies the caller keeps of a window's texts must outlive its unloading.
    QMessageBox box(QMessageBox::Information, QString::fromLatin1("GPIB Interface Configuration"),
                    QString::fromLatin1("GPIB interface %1\nKey %2\n\nApply the configuration of "
                                        "this interface?")
                        .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                        .arg(key),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setObjectName(QString::fromLatin1("busifcfgDialog"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace busifcfg
