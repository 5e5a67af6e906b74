// Acts on modal windows as a person would while the code under test runs its own modal loops:
// every few milliseconds it looks at the active modal widget and hands it to the first
// waiting step whose window it is.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ModalDriver : public QObject {
public:
    struct Message {
        std::string caption;
        std::string text;
    };

    ModalDriver() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    // The next modal window that is not a message box is given to act.
    void Then(std::function<void(QWidget*)> act) { steps_.push_back(std::move(act)); }

    // Message boxes are always recorded and closed with OK.
    const std::vector<Message>& messages() const { return messages_; }
    bool done() const { return steps_.empty(); }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last_) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages_.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
            last_ = box;
            box->accept();
            return;
        }
        if (steps_.empty()) {
            return;
        }
        last_ = modal;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        // Outside this timer's callback, so that message boxes the step opens are still seen.
        QTimer::singleShot(0, modal, [step = std::move(step), modal] { step(modal); });
    }

    QTimer timer_;
    QPointer<QWidget> last_;
    std::deque<std::function<void(QWidget*)>> steps_;
    std::vector<Message> messages_;
};
