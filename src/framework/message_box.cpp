/*
 * Offers each message and beep to a replaceable observer first, and otherwise shows a modal
 * warning box or sounds the system beep. The caption and both observers are process-wide statics
 * without a lock, so setting them must not overlap with their use on another thread.
 */
#include "framework/message_box.h"

#include "framework/modal_window.h"
#include "framework/owner_window.h"

#include <QApplication>
#include <QMessageBox>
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
    // An observer that returns false has only watched: the box still follows.
    if (MessageObserver() && MessageObserver()(text)) {
        return;
    }
    if (detail::GuiApp() == nullptr) {
        return;
    }
    QMessageBox box(QMessageBox::Warning, ApplicationName(), text, QMessageBox::Ok, OwnerWindow());
    // The box takes the activation, as it does on every desktop; not every platform gives it
    // by itself (offscreen does not).
    QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
    // QMessageBox is not a ModalWindow, which attaches itself when shown, so an ownerless box is
    // attached here, before the modal loop starts.
    if (box.parentWidget() == nullptr) {
        box.adjustSize();
        AttachToHostWindow(box);
    }
    detail::RunModal(box);
}

void Beep() {
    // Unlike a message observer, this one returns nothing, so it always replaces the sound.
    if (BeepObserver()) {
        BeepObserver()();
        return;
    }
    if (detail::GuiApp() != nullptr) {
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
