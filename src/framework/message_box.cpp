#include "framework/message_box.h"

#include "framework/internal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace fw {

namespace {

QString& Name() {
    static QString name;
    return name;
}

std::function<bool(const QString&)>& MessageObserver() {
    static std::function<bool(const QString&)> observer;
    return observer;
}

std::function<void()>& BeepObserver() {
    static std::function<void()> observer;
    return observer;
}

QApplication* GuiApp() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace

void SetApplicationName(const QString& name) {
    Name() = name;
}
QString ApplicationName() {
    return Name();
}

void ShowMessage(const std::string& text) {
    MessageBox(QString::fromStdString(text));
}

void MessageBox(const QString& text) {
    if (MessageObserver() && MessageObserver()(text)) {
        return;
    }
    if (GuiApp() == nullptr) {
        return;
    }
    QPointer<QWidget> owner = QApplication::activeWindow();
    if (!owner) {
        owner = QApplication::activeModalWidget();
    }
    {
        QMessageBox box(QMessageBox::Warning, ApplicationName(), text, QMessageBox::Ok, owner);
        // The box takes the activation, as it does on every desktop; not every platform
        // gives it by itself (offscreen does not).
        QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
        // A box opened while a mouse press takes the focus from a field takes that press's
        // release, so the press must not act afterwards.
        detail::ModalScope modal;
        box.exec();
    }
    // Give the owner back its activation: not every platform does (offscreen does not).
    if (owner && owner->isVisible() && !owner->isActiveWindow()) {
        owner->activateWindow();
    }
}

void Beep() {
    if (BeepObserver()) {
        BeepObserver()();
        return;
    }
    if (GuiApp() != nullptr) {
        QApplication::beep();
    }
}

void SetMessageObserver(std::function<bool(const QString&)> observer) {
    MessageObserver() = std::move(observer);
}

void SetBeepObserver(std::function<void()> observer) {
    BeepObserver() = std::move(observer);
}

} // namespace fw
