#include "framework/typing.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace fw {

QString TypedText(const QKeyEvent& event) {
    QString text = event.text();
    if (text.isEmpty()) {
        return {};
    }
    const QChar c = text.at(0);
    if (c.unicode() < 32 || c.unicode() == 127) {
        return {};
    }
    // The rule of QLineEdit: format characters are typed even with Ctrl+Shift; otherwise Ctrl
    // and Ctrl+Shift make a shortcut, not a character.
    if (c.category() == QChar::Other_Format) {
        return text;
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return {};
    }
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse ||
        (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())) {
        return text;
    }
    return {};
}

QString TypedText(const QInputMethodEvent& event) {
    return event.commitString();
}

} // namespace fw
