#include "framework/event_wait.h"

#include "platform/sleeper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace fw {

namespace {

// Drops what the user does while a wait runs: keys, mouse, wheel, touch, shortcuts and the
// window's close button.
class InputDropper : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (!event->spontaneous()) {
            return false;
        }
        if (event->isInputEvent() || event->type() == QEvent::Close) {
            event->accept();
            return true;
        }
        return false;
    }
};

} // namespace

void EventLoopSleeper::Sleep(unsigned milliseconds) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    InputDropper dropper;
    app->installEventFilter(&dropper);
    {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(std::min<unsigned>(milliseconds, 0x7fffffffU)));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A timer may fire a fraction of a millisecond early (Windows' timers do, by their tick):
    // the rest of the wait is slept, so that the wait is never shorter than asked.
    platform::SleepUntil(deadline);
    // The loop held user input back rather than dropping it; let it through to the dropper
    // now, so that nothing done during the wait acts after it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&dropper);
}

} // namespace fw
