#include "framework/window_gone.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace fw::detail {

namespace {

// The X protocol's event and error layouts, as far as they are read here (X11 protocol,
// DestroyNotify is event 17; an error has response type 0 and names its resource).
constexpr std::uint8_t kXError = 0;
constexpr std::uint8_t kXDestroyNotify = 17;
constexpr std::uint8_t kXSentEventBit = 0x80;

struct XDestroyNotify {
    std::uint8_t responseType;
    std::uint8_t pad;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};

struct XError {
    std::uint8_t responseType;
    std::uint8_t errorCode;
    std::uint16_t sequence;
    std::uint32_t resourceId;
};

// One filter for the process: it sees every X event before Qt handles it. The windows that
// were destroyed by others stay known, so that the errors of Qt's later requests for them
// (unmapping, destroying) are dropped even after the watch has ended.
class GoneFilter : public QAbstractNativeEventFilter {
public:
    static GoneFilter& Instance() {
        static GoneFilter filter;
        return filter;
    }

    void Add(WindowGoneWatch* watch) {
        // A new application object (the module makes one per call when the host has none)
        // has a new event dispatcher.
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher != nullptr && dispatcher != installedOn_) {
            dispatcher->installNativeEventFilter(this);
            installedOn_ = dispatcher;
            gone_.clear();
        }
        watches_.push_back(watch);
    }

    void Remove(WindowGoneWatch* watch) {
        watches_.erase(std::remove(watches_.begin(), watches_.end(), watch), watches_.end());
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || message == nullptr) {
            return false;
        }
        const auto type = static_cast<const std::uint8_t*>(message)[0];
        if (type == kXError) {
            return gone_.count(static_cast<const XError*>(message)->resourceId) != 0;
        }
        if ((type & ~kXSentEventBit) != kXDestroyNotify || (type & kXSentEventBit) != 0) {
            return false;
        }
        const auto* destroyed = static_cast<const XDestroyNotify*>(message);
        const WId id = destroyed->window;
        // Qt stops listening to a window before it destroys it itself, so a notice that still
        // reaches it is of a window destroyed by another client.
        const std::vector<WindowGoneWatch*> watches = watches_;
        for (WindowGoneWatch* watch : watches) {
            watch->NativeWindowDestroyed(id);
        }
        return false;
    }

    void Forget(WId id) { gone_.insert(static_cast<std::uint32_t>(id)); }

private:
    std::vector<WindowGoneWatch*> watches_;
    std::set<std::uint32_t> gone_;
    QAbstractEventDispatcher* installedOn_ = nullptr;
};

} // namespace

WindowGoneWatch::WindowGoneWatch(QWidget& window, std::function<void()> onGone)
    : window_(&window), onGone_(std::move(onGone)), context_(std::make_unique<QObject>()) {
    GoneFilter::Instance().Add(this);
}

WindowGoneWatch::~WindowGoneWatch() {
    GoneFilter::Instance().Remove(this);
}

void WindowGoneWatch::NativeWindowDestroyed(WId id) {
    if (gone_ || !window_ || window_->internalWinId() != id || id == 0) {
        return;
    }
    gone_ = true;
    GoneFilter::Instance().Forget(id);
    // Not inside Qt's handling of the event: the window may close and go from there on.
    QTimer::singleShot(0, context_.get(), [this] {
        if (onGone_) {
            onGone_();
        }
    });
}

} // namespace fw::detail
