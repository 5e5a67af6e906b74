/*
 * Connects the widgets of a template window to handlers registered by identifier. Attaching a
 * window builds its controls, indexes them by controlId, and wires their signals and an event
 * filter to Dispatch, which runs the matching message map entries. The exchange depth, the
 * suspended flag and the dispatching flag are shared state that makes Dispatch drop an event. The
 * event filter also refuses insertions that break an edit's limits and turns focus loss into the
 * Leave event. Map entries belong to the host, not to the window, so they outlast it.
 */
#include "framework/control_host.h"

#include "framework/data_exchange.h"
#include "framework/edit_width.h"
#include "framework/focus_state.h"
#include "framework/message_box.h"
#include "framework/template_check.h"
#include "framework/typing.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <optional>

namespace fw {

namespace {

// A depth count rather than a flag: when one exchange starts inside another, handlers stay off
// until the outermost guard is gone.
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
    // window_ is a QPointer and turns null when Qt deletes the window, so the raw pointers still
    // in controls_ are not handed out after that.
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

// The guard lives until the return, so it also covers the message box and the focus change of a
// failed read, and no handler runs during them. Members bound before the failing one have already
// taken their new values.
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
    // EndDialog leaves the handlers suspended, so a host that is shown again has to start with
    // them running.
    suspended_ = false;
    BuildControls(window);
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        bool ok = false;
        const int id = child->property(kControlIdProperty).toInt(&ok);
        // The first control found with an identifier wins; a later duplicate is neither indexed
        // nor wired. Without the property, or with one that is no int, ok is false and the control
        // is skipped.
        if (ok && controls_.find(id) == controls_.end()) {
            controls_[id] = child;
            Wire(id, child);
        }
    }
    // Has to follow the indexing loop, because the check looks controls up through GetDlgItem.
    CheckTemplate();
    return window;
}

void ControlHost::CheckTemplate() {
    if (templateChecked_) {
        return;
    }
    // Belongs to the host object, so a second window of the same host is not checked again.
    templateChecked_ = true;
    for (const Entry& e : messageMap_) {
        QWidget* control = GetDlgItem(e.id);
        const char* kind = nullptr;
        bool rightKind = true;
        switch (e.event) {
        case ControlEvent::Click:
            kind = "a button";
            rightKind = qobject_cast<QAbstractButton*>(control) != nullptr;
            break;
        case ControlEvent::SelectionChange:
            kind = "a combo box";
            rightKind = qobject_cast<QComboBox*>(control) != nullptr;
            break;
        case ControlEvent::Change:
            kind = "an edit";
            rightKind = qobject_cast<QLineEdit*>(control) != nullptr;
            break;
        // Any widget can lose the focus, so Leave asks only that the control exists.
        case ControlEvent::Leave:
            break;
        }
        if (control == nullptr) {
            detail::ReportTemplateFault(*this, e.id, "message map", nullptr);
        } else if (!rightKind) {
            detail::ReportTemplateFault(*this, e.id, "message map", kind);
        }
    }
    ExchangeGuard guard(exchanging_);
    DataExchange dx(*this, DataExchange::CheckTemplate{});
    DoDataExchange(dx);
}

void ControlHost::BuildControls(QWidget* host) {
    CreateControls(host);
    const QList<QWidget*> children = host->findChildren<QWidget*>();
    for (QWidget* child : children) {
        // A combo box selects its first item when the template fills it; no choice is made
        // until the user makes one.
        if (auto* combo = qobject_cast<QComboBox*>(child)) {
            combo->setCurrentIndex(-1);
        }
        bool hasWidth = false;
        const int width = child->property(kTextWidthProperty).toInt(&hasWidth);
        if (auto* edit = qobject_cast<QLineEdit*>(child); edit != nullptr && hasWidth) {
            SetWidthInDigits(edit, width);
        }
    }
}

void ControlHost::Wire(int id, QWidget* control) {
    // Focus loss, insertions and context menus are caught by the filter; the signals below cover
    // the rest. Neither clicked nor activated is emitted by setChecked or setCurrentIndex, so
    // writing members to the controls does not come back as a user event.
    control->installEventFilter(this);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { Dispatch(id, ControlEvent::Click); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this,
                [this, id] { Dispatch(id, ControlEvent::SelectionChange); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // textEdited comes from the user's edits only (typing, paste, drop, undo), not setText.
        connect(edit, &QLineEdit::textEdited, this,
                [this, id] { Dispatch(id, ControlEvent::Change); });
    }
}

void ControlHost::DestroyWindow() {
    // Filters and connections go first, so that events and signals sent while the widgets are torn
    // down do not reach this host.
    for (const auto& [id, control] : controls_) {
        control->removeEventFilter(this);
        disconnect(control, nullptr, this, nullptr);
    }
    controls_.clear();
    if (window_) {
        QWidget* w = window_;
        // Cleared before the delete, so that code running during it sees no window: GetDlgItem
        // returns nullptr and Dispatch returns at once.
        window_ = nullptr;
        delete w;
    }
}

void ControlHost::Dispatch(int id, ControlEvent event) {
    // An event that arrives in one of these states is dropped, not queued. For example, the focus
    // loss caused by a message box that a handler opens runs no Leave handler.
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
    // Handlers run in the order of their Map calls. The conditions above are not tested again
    // between them, so a later handler still runs after an earlier one has closed the window.
    for (const auto& handler : run) {
        handler();
    }
    dispatching_ = false;
}

namespace {

// 0 stands for no limit: the property is missing, is not a number, or is not positive.
int TypedLimit(const QLineEdit& edit) {
    bool ok = false;
    const int limit = edit.property(kMaxTypedLengthProperty).toInt(&ok);
    return ok && limit > 0 ? limit : 0;
}

bool Fits(const QLineEdit& edit, const Insertion& insertion) {
    const int limit = TypedLimit(edit);
    // The length after the insertion counts, not the length inserted: with a limit of 8, a result
    // of 8 passes and 9 is refused.
    return limit == 0 || insertion.lengthAfter <= limit;
}

// The Paste entry of QLineEdit's standard menu: named "edit-paste" by newer Qt, found by its
// own translated text in older ones.
QAction* PasteAction(const QMenu& menu) {
    if (auto* named = menu.findChild<QAction*>(QStringLiteral("edit-paste"))) {
        return named;
    }
    const QString text = QCoreApplication::translate("QLineEdit", "&Paste");
    const QList<QAction*> actions = menu.actions();
    for (QAction* action : actions) {
        // The entry's text can carry its shortcut after a tab, so "&Paste\tCtrl+V" is compared as
        // "&Paste".
        if (action->text().section(u'\t', 0, 0) == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// Returns true to swallow the event, false to let the edit handle it. Events that insert nothing,
// such as deletions, pass even when the text is already over its limit.
bool ControlHost::FilterInsertion(QWidget* control, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit == nullptr || edit->isReadOnly()) {
        return false;
    }
    const std::optional<Insertion> insertion = InsertionOf(*edit, *event);
    if (!insertion || insertion->text.isEmpty()) {
        return false;
    }
    // Digits only holds for what is typed; the length limit for every way of inserting.
    if (edit->property(kDigitsOnlyProperty).toBool() && RefuseTyped(*event, &IsDecimalDigit)) {
        return true;
    }
    if (Fits(*edit, *insertion)) {
        return false;
    }
    Beep();
    // An ignored drop tells the drag source that nothing was taken. Other events are accepted,
    // since an unaccepted key press would go on to the parent widget.
    if (event->type() == QEvent::Drop) {
        static_cast<QDropEvent*>(event)->ignore();
    } else {
        event->accept();
    }
    return true;
}

// QLineEdit's own menu, whose Paste keeps to the edit's length limit.
bool ControlHost::LimitedContextMenu(QWidget* control, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit == nullptr || TypedLimit(*edit) == 0) {
        return false;
    }
    QMenu* menu = edit->createStandardContextMenu();
    if (menu == nullptr) {
        return false;
    }
    if (QAction* paste = PasteAction(*menu)) {
        // Removes the menu's own connection, which would otherwise paste as well, whatever the
        // check below decides.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        QPointer<QLineEdit> target(edit);
        connect(paste, &QAction::triggered, edit, [target] {
            if (!target) {
                return;
            }
            // Checked when Paste is chosen, not when the menu opens, so the edit's text and limit
            // at that moment count.
            if (Fits(*target, PasteInto(*target))) {
                target->paste();
            } else {
                Beep();
            }
        });
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    event->accept();
    return true;
}

bool ControlHost::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    // The focus event sent again below passes through this filter a second time; forwarding_ lets
    // it reach the control instead of recursing.
    if (control == nullptr || watched == forwarding_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonRelease:
    case QEvent::Drop:
        return FilterInsertion(control, event);
    case QEvent::ContextMenu:
        return LimitedContextMenu(control, event);
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or drop-down list took the focus for a while; the user has not left the control.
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
        // Handling the focus loss may have deleted the control. The event has been delivered by
        // then, so the result is still true.
        if (!guard) {
            return true;
        }
        // Makes the focus reason available while the handler runs; DataExchange::Fail asks for it
        // when a read fails there.
        detail::LeaveInProgress leave(reason);
        Dispatch(id, ControlEvent::Leave);
        return true;
    }
    default:
        return false;
    }
}

} // namespace fw
