/*
 * Moves bound values between a host's controls and its members, in the one direction chosen for
 * the whole pass. Each binding looks its control up through the host, passes Expect, which ends
 * the binding in a checking pass, and then reads or writes. The first failed read sets failed_ and
 * turns the later bindings into no-ops, so the order of the bindings decides which members are
 * updated and which field gets the focus back.
 */
#include "framework/data_exchange.h"

#include "framework/control_host.h"
#include "framework/focus_state.h"
#include "framework/message_box.h"
#include "framework/template_check.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <limits>
#include <optional>
#include <vector>

namespace fw {

namespace {

const char* const kUnsignedMessage = "Please enter an unsigned number.";
const char* const kSignedMessage = "Please enter an integer.";
const char* const kLengthMessage = "Enter no more than %1 characters.";

// Digits with blanks around them and, where allowed, a sign; nothing else, and no overflow.
std::optional<qint64> ParseDecimal(const QString& text, bool allowSign, qint64 min, qint64 max) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (allowSign && i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    // Nothing is left after the blanks and the sign: an empty edit or a lone "-" is a failed read,
    // not 0.
    if (i == t.size()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (t[i].unicode() - u'0');
        // Stops before the next multiplication could overflow. The extra 1 admits the magnitude of
        // the smallest signed value: for 32 bits, "-2147483648" reaches 2147483648, which is max +
        // 1, and becomes min when negated. The same digits without the sign pass here but fail the
        // range test below.
        if (value > max + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// The buttons of the radio group that starts with first (see the rule in control_host.h).
std::vector<QAbstractButton*> RadioGroup(QAbstractButton* first) {
    std::vector<QAbstractButton*> all;
    if (QButtonGroup* group = first->group()) {
        const QList<QAbstractButton*> buttons = group->buttons();
        all.assign(buttons.begin(), buttons.end());
    } else if (QWidget* parent = first->parentWidget()) {
        // Only direct children count, so radio buttons nested in another container of the same
        // parent are left out.
        for (QObject* child : parent->children()) {
            if (auto* radio = qobject_cast<QRadioButton*>(child)) {
                all.push_back(radio);
            }
        }
    }
    // Buttons ahead of first are dropped, so that first has index 0: from A, B, C with first B,
    // the result is B, C.
    std::vector<QAbstractButton*> from;
    bool started = false;
    for (QAbstractButton* b : all) {
        started = started || b == first;
        if (started) {
            from.push_back(b);
        }
    }
    // Reached when first is in no button group and is not itself a radio button among its parent's
    // children. The result is then never empty and index 0 is still first.
    if (from.empty()) {
        from.push_back(first);
    }
    return from;
}

// Qt does not let the checked button of an exclusive set be unchecked, so exclusivity is lifted
// for the change and then restored. A QButtonGroup carries that setting for its members; a button
// without one uses autoExclusive.
void UncheckAll(const std::vector<QAbstractButton*>& buttons) {
    for (QAbstractButton* b : buttons) {
        if (!b->isChecked()) {
            continue;
        }
        if (QButtonGroup* group = b->group()) {
            const bool exclusive = group->exclusive();
            group->setExclusive(false);
            b->setChecked(false);
            group->setExclusive(exclusive);
        } else {
            const bool autoExclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(autoExclusive);
        }
    }
}

void SetEditText(QLineEdit* edit, const QString& text) {
    // As the original framework does: an unchanged text is not set again, so the caret and
    // the selection stay.
    if (edit->text() != text) {
        // setText also clears the edit's modified flag, by which Text tells a text set by code
        // from one the user changed.
        edit->setText(text);
    }
}

} // namespace

DataExchange::DataExchange(ControlHost& host, bool saving) : host_(host), saving_(saving) {}

DataExchange::DataExchange(ControlHost& host, CheckTemplate)
    : host_(host), saving_(false), checking_(true) {}

// Returns false in a checking pass, even when the control is right, so that the caller stops
// before it moves a value. In a moving pass it reports nothing, which is why callers still test
// their pointer for null.
bool DataExchange::Expect(int id, bool rightKind, const char* kind) const {
    if (!checking_) {
        return true;
    }
    if (Find(id) == nullptr) {
        detail::ReportTemplateFault(host_, id, "exchange", nullptr);
    } else if (!rightKind) {
        detail::ReportTemplateFault(host_, id, "exchange", kind);
    }
    return false;
}

QWidget* DataExchange::Find(int id) const {
    return host_.GetDlgItem(id);
}

void DataExchange::Fail(int id, const QString& message) {
    failed_ = true;
    detail::NoteFailedRead();
    // Asked before the message box opens, while the state of the leave that led here is still
    // untouched by it.
    const bool duringMousePress = detail::LeaveReason() == Qt::MouseFocusReason;
    MessageBox(message);
    // Looked up only after the box, so that a window that has gone in the meantime is skipped. The
    // focus has to be set after the box too, since the box takes it while it is open.
    if (QWidget* w = Find(id)) {
        if (QWidget* top = w->window(); top != nullptr && !top->isActiveWindow()) {
            top->activateWindow();
        }
        w->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->selectAll();
        }
    }
    if (duringMousePress) {
        detail::VetoPendingPress();
    }
}

void DataExchange::Check(int id, int& value) {
    auto* button = qobject_cast<QAbstractButton*>(Find(id));
    // Expect comes first because a checking pass has to report a missing control, for which button
    // is null. In a moving pass a missing control leaves value as it was.
    if (!Expect(id, button != nullptr, "a check box") || failed_ || button == nullptr) {
        return;
    }
    if (saving_) {
        value = button->isChecked() ? 1 : 0;
    } else {
        button->setChecked(value != 0);
    }
}

void DataExchange::Radio(int firstId, int& value) {
    auto* first = qobject_cast<QAbstractButton*>(Find(firstId));
    if (!Expect(firstId, first != nullptr, "a radio button") || failed_ || first == nullptr) {
        return;
    }
    const std::vector<QAbstractButton*> group = RadioGroup(first);
    if (saving_) {
        // Stays -1 when no button is checked; with the second of three checked the result is 1.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked()) {
                value = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    if (value >= 0 && static_cast<std::size_t>(value) < group.size()) {
        QAbstractButton* target = group[static_cast<std::size_t>(value)];
        std::vector<QAbstractButton*> others;
        for (QAbstractButton* b : group) {
            if (b != target) {
                others.push_back(b);
            }
        }
        // The others are cleared explicitly, because buttons that are not exclusive would stay
        // checked beside the target.
        UncheckAll(others);
        target->setChecked(true);
    } else {
        // A value outside the group, such as -1 or 3 for three buttons, shows no choice and reads
        // back as -1.
        UncheckAll(group);
    }
}

void DataExchange::ComboIndex(int id, int& value) {
    auto* combo = qobject_cast<QComboBox*>(Find(id));
    if (!Expect(id, combo != nullptr, "a combo box") || failed_ || combo == nullptr) {
        return;
    }
    if (saving_) {
        value = combo->currentIndex();
    } else {
        // An index the list does not have clears the selection: with 4 items, 3 selects the last
        // one and 4 gives -1.
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    }
}

// An edit holding a decimal number of T's range; signed types accept a sign.
template <typename T> void DataExchange::Number(int id, T& value, const char* failMessage) {
    auto* edit = qobject_cast<QLineEdit*>(Find(id));
    if (!Expect(id, edit != nullptr, "an edit") || failed_ || edit == nullptr) {
        return;
    }
    if (!saving_) {
        SetEditText(edit, QString::number(value));
        return;
    }
    // The limits are passed as qint64 and ParseDecimal computes max + 1, so T has to be narrower
    // than 64 bits.
    const auto parsed = ParseDecimal(edit->text(), std::numeric_limits<T>::is_signed,
                                     std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!parsed) {
        Fail(id, QString::fromLatin1(failMessage));
        // value keeps its old content when the text cannot be parsed.
        return;
    }
    value = static_cast<T>(*parsed);
}

// Accepts 0 to 4294967295; a sign is refused, even in "+5".
void DataExchange::Decimal(int id, std::uint32_t& value) {
    Number(id, value, kUnsignedMessage);
}

void DataExchange::SignedDecimal(int id, std::int32_t& value) {
    Number(id, value, kSignedMessage);
}

void DataExchange::Text(int id, std::string& value, int maxLength) {
    auto* edit = qobject_cast<QLineEdit*>(Find(id));
    if (!Expect(id, edit != nullptr, "an edit") || failed_ || edit == nullptr) {
        return;
    }
    // The limit applies to typing only (see control_host.h); the text itself is never cut.
    edit->setProperty(kMaxTypedLengthProperty, maxLength > 0 ? maxLength : 0);
    if (!saving_) {
        SetEditText(edit, QString::fromStdString(value));
        return;
    }
    const QString text = edit->text();
    // A longer text that the page set itself (a value the record holds) is read as it stands
    // until the user changes it.
    if (maxLength > 0 && text.size() > maxLength && edit->isModified()) {
        Fail(id, QString::fromLatin1(kLengthMessage).arg(maxLength));
        return;
    }
    // maxLength counts UTF-16 units while value receives UTF-8, so value can hold more bytes than
    // the limit: "é" counts as 1 and takes 2 bytes.
    value = text.toStdString();
}

} // namespace fw
