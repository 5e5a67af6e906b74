// Preloaded into quillon by the memory test, as the person at the keyboard: once the module
// has started its application object, it confirms every message box and cancels every window
// that has a Cancel button, so that one whole session runs without anyone there.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->accept();
        return;
    }
    for (auto* button : modal->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Cancel") && button->isVisible()) {
            button->click();
            return;
        }
    }
}

// The timer belongs to the application object and ends with it.
void Start() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &Answer);
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
