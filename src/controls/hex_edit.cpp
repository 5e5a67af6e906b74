#include "controls/hex_edit.h"

#include "framework/message_box.h"
#include "framework/typing.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

bool AllAccepted(const QString& text) {
    for (QChar c : text) {
        if (!CCfgHexEdit::IsAccepted(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

CCfgHexEdit::CCfgHexEdit(QWidget* parent) : QLineEdit(parent) {}

CCfgHexEdit::~CCfgHexEdit() = default;

bool CCfgHexEdit::IsAccepted(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

void CCfgHexEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = fw::TypedText(*event);
    if (!typed.isEmpty() && !AllAccepted(typed)) {
        fw::Beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CCfgHexEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString typed = fw::TypedText(*event);
    if (!typed.isEmpty() && !AllAccepted(typed)) {
        fw::Beep();
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}
