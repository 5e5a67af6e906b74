#include "framework/control_host.h"

#include "framework/data_exchange.h"
#include "framework/focus_state.h"
#include "framework/message_box.h"
#include "framework/typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace fw {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

class ExchangeGuard {
public:
    explicit ExchangeGuard(int& depth) : depth_(depth) { ++depth_; }
    ~ExchangeGuard() { --depth_; }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

private:
    int& depth_;
};

} // namespace

ControlHost::~ControlHost() {
    DestroyWindow();
}

QWidget* ControlHost::GetDlgItem(int id) const {
    if (!window_) {
        return nullptr;
    }
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void ControlHost::EnableItem(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) {
        w->setEnabled(enable);
    }
}

bool ControlHost::UpdateData(bool saveAndValidate) {
    ExchangeGuard guard(exchanging_);
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.failed();
}

void ControlHost::DoDataExchange(DataExchange&) {}

void ControlHost::Map(int id, ControlEvent event, std::function<void()> handler) {
    messageMap_.push_back(Entry{id, event, std::move(handler)});
}

QWidget* ControlHost::CreateWindow(QWidget* parent) {
    return AttachWindow(new QWidget(parent));
}

QWidget* ControlHost::AttachWindow(QWidget* window) {
    DestroyWindow();
    window_ = window;
    suspended_ = false;
    CreateControls(window);
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        bool ok = false;
        const int id = child->property(kControlIdProperty).toInt(&ok);
        if (ok && controls_.find(id) == controls_.end()) {
            controls_[id] = child;
            Wire(id, child);
        }
    }
    return window;
}

void ControlHost::Wire(int id, QWidget* control) {
    control->installEventFilter(this);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { Dispatch(id, ControlEvent::Click); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this,
                [this, id] { Dispatch(id, ControlEvent::SelectionChange); });
    }
}

void ControlHost::DestroyWindow() {
    for (const auto& [id, control] : controls_) {
        control->removeEventFilter(this);
        disconnect(control, nullptr, this, nullptr);
    }
    controls_.clear();
    if (window_) {
        QWidget* w = window_;
        window_ = nullptr;
        delete w;
    }
}

void ControlHost::Dispatch(int id, ControlEvent event) {
    if (exchanging_ > 0 || suspended_ || dispatching_ || !window_) {
        return;
    }
    dispatching_ = true;
    // Copy the handlers: a handler may add entries.
    std::vector<std::function<void()>> run;
    for (const Entry& e : messageMap_) {
        if (e.id == id && e.event == event) {
            run.push_back(e.handler);
        }
    }
    for (const auto& handler : run) {
        handler();
    }
    dispatching_ = false;
}

bool ControlHost::FilterTyping(QWidget* control, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit == nullptr) {
        return false;
    }
    QString typed;
    if (event->type() == QEvent::KeyPress) {
        typed = TypedText(*static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::InputMethod) {
        typed = TypedText(*static_cast<QInputMethodEvent*>(event));
    }
    if (typed.isEmpty()) {
        return false;
    }
    bool refuse = false;
    if (edit->property(kDigitsOnlyProperty).toBool()) {
        for (QChar c : typed) {
            refuse = refuse || !IsDigit(c);
        }
    }
    bool ok = false;
    const int limit = edit->property(kMaxTypedLengthProperty).toInt(&ok);
    if (ok && limit > 0) {
        const qsizetype after = edit->text().size() - edit->selectedText().size() + typed.size();
        refuse = refuse || after > limit;
    }
    if (refuse) {
        Beep();
        event->accept();
    }
    return refuse;
}

bool ControlHost::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr || watched == forwarding_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        return FilterTyping(control, event);
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason) {
            return false;
        }
        bool ok = false;
        const int id = control->property(kControlIdProperty).toInt(&ok);
        if (!ok) {
            return false;
        }
        // The control handles its focus loss first (a line edit drops its selection there),
        // then the leave handler runs, so that a failed read can select the text again.
        QPointer<QWidget> guard(control);
        forwarding_ = watched;
        QCoreApplication::sendEvent(watched, event);
        forwarding_ = nullptr;
        if (!guard) {
            return true;
        }
        detail::LeaveInProgress leave(reason);
        Dispatch(id, ControlEvent::Leave);
        return true;
    }
    default:
        return false;
    }
}

} // namespace fw
