/*
 * Both event handlers put what was typed to fw::RefuseTyped with IsAccepted as the test, and
 * QLineEdit sees the event only if it was not refused.
 */
#include "controls/hex_edit.h"

#include "framework/typing.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

CCfgHexEdit::CCfgHexEdit(QWidget* parent) : QLineEdit(parent) {}

CCfgHexEdit::~CCfgHexEdit() = default;

bool CCfgHexEdit::IsAccepted(QChar c) {
    const char16_t u = c.unicode();
    // Compares code units, so digits of other scripts are not accepted.
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

void CCfgHexEdit::keyPressEvent(QKeyEvent* event) {
    if (!fw::RefuseTyped(*event, &IsAccepted)) {
        QLineEdit::keyPressEvent(event);
    }
}

void CCfgHexEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!fw::RefuseTyped(*event, &IsAccepted)) {
        QLineEdit::inputMethodEvent(event);
    }
}
